<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BeeyTranscriptionTextWindow</name>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Beey automatic transcription</translation>
    </message>
    <message>
        <source>Beey services status</source>
        <translation>Beey services status</translation>
    </message>
    <message>
        <source>Project id:</source>
        <translation>Project id:</translation>
    </message>
    <message>
        <source>Upload status:</source>
        <translation>Upload status:</translation>
    </message>
    <message>
        <source>Upload WS status:</source>
        <translation>Upload WS status:</translation>
    </message>
    <message>
        <source>Project status:</source>
        <translation>Project status:</translation>
    </message>
    <message>
        <source>Transcription status:</source>
        <translation>Transcription status:</translation>
    </message>
    <message>
        <source>Transcript WS status:</source>
        <translation>Transcript WS status:</translation>
    </message>
    <message>
        <source>More info</source>
        <translation>More info</translation>
    </message>
    <message>
        <source>Transcription overview</source>
        <translation>Transcription overview</translation>
    </message>
    <message>
        <source>Open project on web</source>
        <translation>Open project on web</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraSessionManager</name>
    <message>
        <source>The session&apos;s recording cannot be read: %1
The file is left as it is; nothing can be played or recorded in this session.</source>
        <translation>The session&apos;s recording cannot be read: %1
The file is left as it is; nothing can be played or recorded in this session.</translation>
    </message>
    <message>
        <source>The session&apos;s recording is shorter than its header says (the file was cut short): %1
What is there can be played; the file is left as it is and nothing can be recorded into it.</source>
        <translation>The session&apos;s recording is shorter than its header says (the file was cut short): %1
What is there can be played; the file is left as it is and nothing can be recorded into it.</translation>
    </message>
    <message>
        <source>Session Info</source>
        <translation>Session Info</translation>
    </message>
    <message>
        <source>Session Notes</source>
        <translation>Session Notes</translation>
    </message>
    <message>
        <source>Markers</source>
        <translation>Markers</translation>
    </message>
    <message>
        <source>Channel </source>
        <translation>Channel </translation>
    </message>
    <message>
        <source>Group </source>
        <translation>Group </translation>
    </message>
    <message>
        <source>Output Channel </source>
        <translation>Output Channel </translation>
    </message>
    <message>
        <source>Left Channel</source>
        <translation>Left Channel</translation>
    </message>
    <message>
        <source>Right Channel</source>
        <translation>Right Channel</translation>
    </message>
    <message>
        <source>Cannot find Session Configuration file!</source>
        <translation>Cannot find Session Configuration file!</translation>
    </message>
    <message>
        <source>Cannot find Session Audio file!</source>
        <translation>Cannot find Session Audio file!</translation>
    </message>
    <message>
        <source>Audio Rendering</source>
        <translation>Audio Rendering</translation>
    </message>
    <message>
        <source>Hashing Files</source>
        <translation>Hashing Files</translation>
    </message>
    <message>
        <source>Transfering Rendering</source>
        <translation>Transfering Rendering</translation>
    </message>
    <message>
        <source>Creating ISO File</source>
        <translation>Creating ISO File</translation>
    </message>
    <message>
        <source>Burning Execution</source>
        <translation>Burning Execution</translation>
    </message>
    <message>
        <source>Live export files were not finished in time!</source>
        <translation>Live export files were not finished in time!</translation>
    </message>
    <message>
        <source>Can&apos;t save session file: %1!</source>
        <translation>Can&apos;t save session file: %1!</translation>
    </message>
    <message>
        <source>Time left: </source>
        <translation>Time left: </translation>
    </message>
    <message>
        <source>Can&apos;t create local folder subfolder for stereo export files - </source>
        <translation>Can&apos;t create local folder subfolder for stereo export files - </translation>
    </message>
    <message>
        <source>Can&apos;t copy stereo export files to local folder - </source>
        <translation>Can&apos;t copy stereo export files to local folder - </translation>
    </message>
    <message>
        <source>Can&apos;t create remote folder subfolder for stereo export files - </source>
        <translation>Can&apos;t create remote folder subfolder for stereo export files - </translation>
    </message>
    <message>
        <source>Can&apos;t copy stereo export files to remote folder - </source>
        <translation>Can&apos;t copy stereo export files to remote folder - </translation>
    </message>
    <message>
        <source>Can&apos;t create local folder subfolder for mono export files - </source>
        <translation>Can&apos;t create local folder subfolder for mono export files - </translation>
    </message>
    <message>
        <source>Can&apos;t copy mono export files to local folder - </source>
        <translation>Can&apos;t copy mono export files to local folder - </translation>
    </message>
    <message>
        <source>Can&apos;t create remote folder subfolder for mono export files - </source>
        <translation>Can&apos;t create remote folder subfolder for mono export files - </translation>
    </message>
    <message>
        <source>Can&apos;t copy mono export files to remote folder - </source>
        <translation>Can&apos;t copy mono export files to remote folder - </translation>
    </message>
    <message>
        <source>The disc image is ready: </source>
        <translation>The disc image is ready: </translation>
    </message>
    <message>
        <source>Cannot create the disc image: </source>
        <translation>Cannot create the disc image: </translation>
    </message>
    <message>
        <source>There is nothing to transfer.</source>
        <translation>There is nothing to transfer.</translation>
    </message>
    <message>
        <source>Target directory not set. Please choose it:</source>
        <translation>Target directory not set. Please choose it:</translation>
    </message>
    <message>
        <source>Target folder is not accessible. Operation aborted.</source>
        <translation>Target folder is not accessible. Operation aborted.</translation>
    </message>
    <message>
        <source>Solution with this name already exists.</source>
        <translation>Solution with this name already exists.</translation>
    </message>
    <message>
        <source>Solution with this name already exists. Please retry with different name.</source>
        <translation>Solution with this name already exists. Please retry with different name.</translation>
    </message>
    <message>
        <source>Can not make the directory.</source>
        <translation>Can not make the directory.</translation>
    </message>
    <message>
        <source>Can not create the target directory.</source>
        <translation>Can not create the target directory.</translation>
    </message>
    <message>
        <source>Something is wrong!</source>
        <translation>Something is wrong!</translation>
    </message>
    <message>
        <source>Some of the files cannot be copied.</source>
        <translation>Some of the files cannot be copied.</translation>
    </message>
    <message>
        <source>Cannot read session main file!</source>
        <translation>Cannot read session main file!</translation>
    </message>
    <message>
        <source>Invalid Description File</source>
        <translation>Invalid Description File</translation>
    </message>
    <message>
        <source>Invalid or unsupported audio file</source>
        <translation>Invalid or unsupported audio file</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>Marker Name</source>
        <translation>Marker Name</translation>
    </message>
    <message>
        <source>Marker Time</source>
        <translation>Marker Time</translation>
    </message>
</context>
<context>
    <name>CVTXBeeyTranscriptionSetupDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Enable automatic transcription</source>
        <translation>Enable automatic transcription</translation>
    </message>
    <message>
        <source>Enabled by default for new sessions</source>
        <translation>Enabled by default for new sessions</translation>
    </message>
    <message>
        <source>Server address:</source>
        <translation>Server address:</translation>
    </message>
    <message>
        <source>Server port:</source>
        <translation>Server port:</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Test connection</translation>
    </message>
    <message>
        <source>Beey window always on top</source>
        <translation>Beey window always on top</translation>
    </message>
</context>
<context>
    <name>CVTXBeeyTranscriptionTextWindow</name>
    <message>
        <source>Started</source>
        <translation>Started</translation>
    </message>
    <message>
        <source>InProgress</source>
        <translation>InProgress</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>More info</source>
        <translation>More info</translation>
    </message>
    <message>
        <source>Less info</source>
        <translation>Less info</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>ERROR</translation>
    </message>
</context>
<context>
    <name>CVTXHWNetworkPrefsDlg</name>
    <message>
        <source>Mikes test OK</source>
        <translation>Mikes test OK</translation>
    </message>
    <message>
        <source>Mikes test failed</source>
        <translation>Mikes test failed</translation>
    </message>
    <message>
        <source>Mikes test failed BR</source>
        <translation>Mikes test failed BR</translation>
    </message>
    <message>
        <source>Test OK, mobile mic not connected</source>
        <translation>Test OK, mobile mic not connected</translation>
    </message>
    <message>
        <source>Backup recorder can not be accessed on IP: </source>
        <translation>Backup recorder can not be accessed on IP: </translation>
    </message>
    <message>
        <source>Backup recorder unaccessible</source>
        <translation>Backup recorder unaccessible</translation>
    </message>
    <message>
        <source>Backup recorder refused the request</source>
        <translation>Backup recorder refused the request</translation>
    </message>
    <message>
        <source>Backup recorder free space is under threshold! Current free space is </source>
        <translation>Backup recorder free space is under threshold! Current free space is </translation>
    </message>
    <message>
        <source>Backup rceroder reports low space</source>
        <translation>Backup rceroder reports low space</translation>
    </message>
    <message>
        <source>Backup recorder 802.1x certificates will expire soon. Days left: </source>
        <translation>Backup recorder 802.1x certificates will expire soon. Days left: </translation>
    </message>
    <message>
        <source>Backup recorder certificates will expire soon</source>
        <translation>Backup recorder certificates will expire soon</translation>
    </message>
    <message>
        <source>Backup recorder OK</source>
        <translation>Backup recorder OK</translation>
    </message>
    <message>
        <source>Disk space: </source>
        <translation>Disk space: </translation>
    </message>
    <message>
        <source>Recommended browser not found</source>
        <translation>Recommended browser not found</translation>
    </message>
    <message>
        <source>Recommended web browser not found or set. Default browser used instead...</source>
        <translation>Recommended web browser not found or set. Default browser used instead...</translation>
    </message>
</context>
<context>
    <name>CVTXInputStringDlg</name>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</translation>
    </message>
</context>
<context>
    <name>CVTXLogMachine</name>
    <message>
        <source>Please wait till the app finishes deleting old logs</source>
        <translation>Please wait till the app finishes deleting old logs</translation>
    </message>
    <message>
        <source>Notavi KALX - Wait till the app closes</source>
        <translation>Notavi KALX - Wait till the app closes</translation>
    </message>
</context>
<context>
    <name>HWNetworkPrefsDlg</name>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Enable HW Networking</source>
        <translation>Enable HW Networking</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP Address:</translation>
    </message>
    <message>
        <source>Port Number:</source>
        <translation>Port Number:</translation>
    </message>
    <message>
        <source>Show warning window if control or audio stream connection is lost</source>
        <translation>Show warning window if control or audio stream connection is lost</translation>
    </message>
    <message>
        <source>Reset macros to default state on first connection</source>
        <translation>Reset macros to default state on first connection</translation>
    </message>
    <message>
        <source>Check backuprecorder status on first connection</source>
        <translation>Check backuprecorder status on first connection</translation>
    </message>
    <message>
        <source>Show warning if free space is lower then</source>
        <translation>Show warning if free space is lower then</translation>
    </message>
    <message>
        <source>GB.</source>
        <translation>GB.</translation>
    </message>
    <message>
        <source>Show warning if the certificate will expore in less then</source>
        <translation>Show warning if the certificate will expore in less then</translation>
    </message>
    <message>
        <source>month.</source>
        <translation>month.</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBeeyTranscriptionSetupDlg</name>
    <message>
        <source>Connection test</source>
        <translation>Connection test</translation>
    </message>
    <message>
        <source>Can not convert port number!</source>
        <translation>Can not convert port number!</translation>
    </message>
    <message>
        <source>Connection test succeeded. Server build info is: </source>
        <translation>Connection test succeeded. Server build info is: </translation>
    </message>
    <message>
        <source>Token validity check finished with result: </source>
        <translation>Token validity check finished with result: </translation>
    </message>
    <message>
        <source>Valid</source>
        <translation>Valid</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Invalid</translation>
    </message>
    <message>
        <source>Connection test failed. Return code: </source>
        <translation>Connection test failed. Return code: </translation>
    </message>
    <message>
        <source>Reply error: </source>
        <translation>Reply error: </translation>
    </message>
</context>
<context>
    <name>exportDialog</name>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Session Name:</source>
        <translation>Session Name:</translation>
    </message>
    <message>
        <source>Export Folder:</source>
        <translation>Export Folder:</translation>
    </message>
    <message>
        <source>Export Settings:</source>
        <translation>Export Settings:</translation>
    </message>
    <message>
        <source>Audio Render Status:</source>
        <translation>Audio Render Status:</translation>
    </message>
    <message>
        <source>Automatically close dialog when done</source>
        <translation>Automatically close dialog when done</translation>
    </message>
    <message>
        <source>Shutdown Computer after Export and Transfer finishes</source>
        <translation>Shutdown Computer after Export and Transfer finishes</translation>
    </message>
    <message>
        <source>Reveal Exported Files</source>
        <translation>Reveal Exported Files</translation>
    </message>
    <message>
        <source>Cancel Export</source>
        <translation>Cancel Export</translation>
    </message>
    <message>
        <source>Show Error Log</source>
        <translation>Show Error Log</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Skipped...</source>
        <translation>Skipped...</translation>
    </message>
    <message>
        <source>Done!</source>
        <translation>Done!</translation>
    </message>
    <message>
        <source>Audio Render Failed!</source>
        <translation>Audio Render Failed!</translation>
    </message>
    <message>
        <source>Cancelled!</source>
        <translation>Cancelled!</translation>
    </message>
    <message>
        <source>Export Process Cancelled!</source>
        <translation>Export Process Cancelled!</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>Retry export</source>
        <translation>Retry export</translation>
    </message>
</context>
<context>
    <name>inputStringDlg</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraTransportControlWdg</name>
    <message>
        <source>Recording Started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold to Start Recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hold to Stop Recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Playback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause Playback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Playback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast Rewind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Over 24 hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk space warning blinker activated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk space threshold reached. Do you want to open Delete old sessions dialog?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk space - recordings automatically stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Less than 5 minutes left. Recording has been automatically stopped!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>transportControlWdg</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Left:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time left, click to see delete old sessions dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remaining Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Track Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vyvolani</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JSOutput</source>
        <translation>Room output</translation>
    </message>
    <message>
        <source>Headphones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Dictate Started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dictate Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Court</source>
        <translation>Court</translation>
    </message>
    <message>
        <source>Rostrum</source>
        <translation>Rostrum</translation>
    </message>
    <message>
        <source>Indicment</source>
        <translation>Indicment</translation>
    </message>
    <message>
        <source>Defense</source>
        <translation>Defense</translation>
    </message>
    <message>
        <source>Output to room</source>
        <translation>Output to room</translation>
    </message>
    <message>
        <source>Judge</source>
        <translation>Judge</translation>
    </message>
    <message>
        <source>Speaker place</source>
        <translation>Speaker place</translation>
    </message>
    <message>
        <source>Indictment</source>
        <translation>Indictment</translation>
    </message>
    <message>
        <source>Defence</source>
        <translation>Defence</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMarkersControlWdg</name>
    <message>
        <source>#</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Track Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marker Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure to remove Marker </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F9</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Marker Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Del</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set as dictation start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set as dictation end</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Dictation Start Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Dictation End Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Previous Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Next Marker</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>markersControlWdg</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Previous Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Next Marker</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMarkerEditDlg</name>
    <message>
        <source>Time you have entered exceeds the track length, please enter a correct time.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>markerEditDlg</name>
    <message>
        <source>New Marker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Position:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name as dication mark:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>End</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraTrackControlWdg</name>
    <message>
        <source>S1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Channel Volume: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>trackControlWidget</name>
    <message>
        <source>Form</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mute Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Solo Channel - Mute Others</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Track Edit Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Channel Volume</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraTrackEditDlg</name>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>trackEditDlg</name>
    <message>
        <source>Edit Track</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input Channel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low-Mid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High-Mid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>15 dB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Predefined Channel Names:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel Color:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrefsDlg</name>
    <message>
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Tab 1</source>
        <translation>Tab 1</translation>
    </message>
    <message>
        <source>Tab 2</source>
        <translation>Tab 2</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CVTXPrefsDlg</name>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Beey automatic transcription</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
</context>
<context>
    <name>AudioPrefsDlg</name>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>ASIO Driver</source>
        <translation>ASIO Driver</translation>
    </message>
    <message>
        <source>Audio Device:</source>
        <translation>Audio Device:</translation>
    </message>
    <message>
        <source>Control Panel</source>
        <translation>Control Panel</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Sample Rate:</translation>
    </message>
    <message>
        <source>Buffer Size:</source>
        <translation>Buffer Size:</translation>
    </message>
    <message>
        <source>Input Channels:</source>
        <translation>Input Channels:</translation>
    </message>
    <message>
        <source>Output Channels:</source>
        <translation>Output Channels:</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Audio Outputs</source>
        <translation>Audio Outputs</translation>
    </message>
    <message>
        <source>First Input Channel:</source>
        <translation>First Input Channel:</translation>
    </message>
    <message>
        <source>Output to court room:</source>
        <translation>Output to court room:</translation>
    </message>
    <message>
        <source>Duplicit output:</source>
        <translation>Duplicit output:</translation>
    </message>
    <message>
        <source>Sound Signals</source>
        <translation>Sound Signals</translation>
    </message>
    <message>
        <source>Macros signals</source>
        <translation>Macros signals</translation>
    </message>
    <message>
        <source>Dictation ON:</source>
        <translation>Dictation ON:</translation>
    </message>
    <message>
        <source>Dictation OFF:</source>
        <translation>Dictation OFF:</translation>
    </message>
    <message>
        <source>Call Witness:</source>
        <translation>Call Witness:</translation>
    </message>
    <message>
        <source>Errors Signals</source>
        <translation>Errors Signals</translation>
    </message>
    <message>
        <source>KALX connection:</source>
        <translation>KALX connection:</translation>
    </message>
    <message>
        <source>No Signal in channels:</source>
        <translation>No Signal in channels:</translation>
    </message>
    <message>
        <source>Backup recorder problems:</source>
        <translation>Backup recorder problems:</translation>
    </message>
</context>
<context>
    <name>CVTXAudioPrefsDlg</name>
    <message>
        <source>Samples</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>Output to Court Room</source>
        <translation>Output to Court Room</translation>
    </message>
    <message>
        <source>Main Output channel</source>
        <translation>Main Output channel</translation>
    </message>
    <message>
        <source>Duplicate Output channel</source>
        <translation>Duplicate Output channel</translation>
    </message>
</context>
<context>
    <name>USBPrefsDlg</name>
    <message>
        <source>CVTXUSBPrefsDlg</source>
        <translation>CVTXUSBPrefsDlg</translation>
    </message>
    <message>
        <source>USB Pedal Control</source>
        <translation>USB Pedal Control</translation>
    </message>
    <message>
        <source>Enable USB control</source>
        <translation>Enable USB control</translation>
    </message>
    <message>
        <source>PlayOnHold mode</source>
        <translation>PlayOnHold mode</translation>
    </message>
    <message>
        <source>Left pedal</source>
        <translation>Left pedal</translation>
    </message>
    <message>
        <source>Right pedal</source>
        <translation>Right pedal</translation>
    </message>
    <message>
        <source>Middle pedal</source>
        <translation>Middle pedal</translation>
    </message>
    <message>
        <source>Searching for devices...</source>
        <translation>Searching for devices...</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>Listen to Fx transport control hotkeys even when the application doesn&apos;t have focus</source>
        <translation>Listen to Fx transport control hotkeys even when the application doesn&apos;t have focus</translation>
    </message>
    <message>
        <source>Custom Fx keys mapping</source>
        <translation>Custom Fx keys mapping</translation>
    </message>
    <message>
        <source>The custom mapping is read from FxMapping.plist in the profile folder.</source>
        <translation>The custom mapping is read from FxMapping.plist in the profile folder.</translation>
    </message>
    <message>
        <source>Advanced playing and recording functions</source>
        <translation>Advanced playing and recording functions</translation>
    </message>
    <message>
        <source>Player start time offset:</source>
        <translation>Player start time offset:</translation>
    </message>
    <message>
        <source>seconds. (0 s for off)</source>
        <translation>seconds. (0 s for off)</translation>
    </message>
    <message>
        <source>Pause while playing steps back: </source>
        <translation>Pause while playing steps back: </translation>
    </message>
    <message>
        <source>seconds back. (0 s for off)</source>
        <translation>seconds back. (0 s for off)</translation>
    </message>
    <message>
        <source>Do not request confirmation when trying to open another session</source>
        <translation>Do not request confirmation when trying to open another session</translation>
    </message>
    <message>
        <source>Show settings for function play only dictate parts</source>
        <translation>Show settings for function play only dictate parts</translation>
    </message>
    <message>
        <source>Switch prev and next marker jump from panel to insert dictation macros</source>
        <translation>Switch prev and next marker jump from panel to insert dictation macros</translation>
    </message>
</context>
<context>
    <name>CVTXUSBPrefsDlg</name>
    <message>
        <source>Play / Pause</source>
        <translation>Play / Pause</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Staus: OK</source>
        <translation>Staus: OK</translation>
    </message>
    <message>
        <source>Staus: Invalid Map</source>
        <translation>Staus: Invalid Map</translation>
    </message>
    <message>
        <source>Left pedal</source>
        <translation>Left pedal</translation>
    </message>
    <message>
        <source>Right pedal</source>
        <translation>Right pedal</translation>
    </message>
    <message>
        <source>Middle pedal</source>
        <translation>Middle pedal</translation>
    </message>
    <message>
        <source>Can not write or modify key map file!</source>
        <translation>Can not write or modify key map file!</translation>
    </message>
    <message>
        <source>Please check users privileges to write files in this folder:</source>
        <translation>Please check users privileges to write files in this folder:</translation>
    </message>
</context>
<context>
    <name>startDlg</name>
    <message>
        <source>Quick Start</source>
        <translation>Quick Start</translation>
    </message>
    <message>
        <source>Create new Session</source>
        <translation>Create new Session</translation>
    </message>
    <message>
        <source>Open existing Session</source>
        <translation>Open existing Session</translation>
    </message>
    <message>
        <source>Select working directory...</source>
        <translation>Select working directory...</translation>
    </message>
    <message>
        <source>Show this Dialog on Startup</source>
        <translation>Show this Dialog on Startup</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Open Directory</translation>
    </message>
</context>
<context>
    <name>sessionPropertiesDlg</name>
    <message>
        <source>Session Properties</source>
        <translation>Session Properties</translation>
    </message>
    <message>
        <source>Session Name:</source>
        <translation>Session Name:</translation>
    </message>
    <message>
        <source>Court ID:</source>
        <translation>Court ID:</translation>
    </message>
    <message>
        <source>CourtNumber:</source>
        <translation>CourtNumber:</translation>
    </message>
    <message>
        <source>Rejstrik:</source>
        <translation>Rejstrik:</translation>
    </message>
    <message>
        <source>BezneCislo:</source>
        <translation>BezneCislo:</translation>
    </message>
    <message>
        <source>Rok:</source>
        <translation>Rok:</translation>
    </message>
    <message>
        <source>Upresneni:</source>
        <translation>Upresneni:</translation>
    </message>
    <message>
        <source>Room:</source>
        <translation>Room:</translation>
    </message>
    <message>
        <source>Author:</source>
        <translation>Author:</translation>
    </message>
    <message>
        <source>Created:</source>
        <translation>Created:</translation>
    </message>
    <message>
        <source>Beey transcription enabled:</source>
        <translation>Beey transcription enabled:</translation>
    </message>
    <message>
        <source>Shared to Beey user:</source>
        <translation>Shared to Beey user:</translation>
    </message>
    <message>
        <source>Beey project id(s):</source>
        <translation>Beey project id(s):</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
<context>
    <name>CVTXDeleteOldSessionsDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Delete old sessions</translation>
    </message>
    <message>
        <source>Session name</source>
        <translation>Session name</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Export Result</source>
        <translation>Export Result</translation>
    </message>
    <message>
        <source>Delete it</source>
        <translation>Delete it</translation>
    </message>
    <message>
        <source>Deleting selected sessions will make space for: </source>
        <translation>Deleting selected sessions will make space for: </translation>
    </message>
    <message>
        <source>appr. %1 h %2 min of recordings).</source>
        <translation>appr. %1 h %2 min of recordings).</translation>
    </message>
    <message>
        <source>No session selected to be deleted. Would you like to continue?</source>
        <translation>No session selected to be deleted. Would you like to continue?</translation>
    </message>
    <message>
        <source>Do you really want to delete selected sessions?</source>
        <translation>Do you really want to delete selected sessions?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
<context>
    <name>dialogOpenSession2</name>
    <message>
        <source>The session file is empty.</source>
        <translation>The session file is empty.</translation>
    </message>
    <message>
        <source>The session file is cut short.</source>
        <translation>The session file is cut short.</translation>
    </message>
    <message>
        <source>The session file is not a session file (damaged or overwritten).</source>
        <translation>The session file is not a session file (damaged or overwritten).</translation>
    </message>
    <message>
        <source>The session file holds values that cannot be read.</source>
        <translation>The session file holds values that cannot be read.</translation>
    </message>
    <message>
        <source>The session file is not a regular file.</source>
        <translation>The session file is not a regular file.</translation>
    </message>
    <message>
        <source>The session file is too large to be a session file.</source>
        <translation>The session file is too large to be a session file.</translation>
    </message>
    <message>
        <source>The session file cannot be read.</source>
        <translation>The session file cannot be read.</translation>
    </message>
    <message>
        <source>The session %1 cannot be opened.</source>
        <translation>The session %1 cannot be opened.</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Open Session</translation>
    </message>
    <message>
        <source>Sessions in folder:</source>
        <translation>Sessions in folder:</translation>
    </message>
    <message>
        <source>Cancel scanning</source>
        <translation>Cancel scanning</translation>
    </message>
    <message>
        <source>Updating list...</source>
        <translation>Updating list...</translation>
    </message>
    <message>
        <source>Cancelling scan...</source>
        <translation>Cancelling scan...</translation>
    </message>
    <message>
        <source>Open from location...</source>
        <translation>Open from location...</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>Do not look for new sessions when folder changes</source>
        <translation>Do not look for new sessions when folder changes</translation>
    </message>
    <message>
        <source>Do not look for primary recordings</source>
        <translation>Do not look for primary recordings</translation>
    </message>
    <message>
        <source>Look for new sessions in current folder</source>
        <translation>Look for new sessions in current folder</translation>
    </message>
    <message>
        <source>Searching</source>
        <translation>Searching</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Normal sessions</source>
        <translation>Normal sessions</translation>
    </message>
    <message>
        <source>Exported sessions</source>
        <translation>Exported sessions</translation>
    </message>
    <message>
        <source>Include sessions in subdirectories</source>
        <translation>Include sessions in subdirectories</translation>
    </message>
    <message>
        <source>Show only sessions newer then %1 days</source>
        <translation>Show only sessions newer then %1 days</translation>
    </message>
    <message>
        <source>Session name</source>
        <translation>Session name</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Created</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>font: bold;
background-color: rgb(255, 0, 0);</source>
        <translation>font: bold;
background-color: rgb(255, 0, 0);</translation>
    </message>
</context>
<context>
    <name>dialogNewSession</name>
    <message>
        <source>New Session</source>
        <translation>New Session</translation>
    </message>
    <message>
        <source>Some entries are not set correctly! Those are marked with red border...</source>
        <translation>Some entries are not set correctly! Those are marked with red border...</translation>
    </message>
    <message>
        <source>Some special characters have been replaced...</source>
        <translation>Some special characters have been replaced...</translation>
    </message>
    <message>
        <source>Transcription user identification is not set. Do you really want to continue?</source>
        <translation>Transcription user identification is not set. Do you really want to continue?</translation>
    </message>
    <message>
        <source>Taken from Preferences</source>
        <translation>Taken from Preferences</translation>
    </message>
    <message>
        <source>Recordings settings</source>
        <translation>Recordings settings</translation>
    </message>
    <message>
        <source>Multitrack recording</source>
        <translation>Multitrack recording</translation>
    </message>
    <message>
        <source>Disable unused mikes</source>
        <translation>Disable unused mikes</translation>
    </message>
    <message>
        <source>Secret Witness</source>
        <translation>Secret Witness</translation>
    </message>
    <message>
        <source>Activate SW</source>
        <translation>Activate SW</translation>
    </message>
    <message>
        <source>Voice modulation</source>
        <translation>Voice modulation</translation>
    </message>
    <message>
        <source>Set Session Name</source>
        <translation>Set Session Name</translation>
    </message>
    <message>
        <source>Court ID</source>
        <translation>Court ID</translation>
    </message>
    <message>
        <source>Court identification from preferences</source>
        <translation>Court identification from preferences</translation>
    </message>
    <message>
        <source>CisloSenatu</source>
        <translation>Senate No.</translation>
    </message>
    <message>
        <source>Court number</source>
        <translation>Court number</translation>
    </message>
    <message>
        <source>Rejstrik</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Bezne cislo veci</source>
        <translation>Case No.</translation>
    </message>
    <message>
        <source>common number</source>
        <translation>common number</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>Year (between 1800 and 2200)</source>
        <translation>Year (between 1800 and 2200)</translation>
    </message>
    <message>
        <source>Optional text</source>
        <translation>Optional text</translation>
    </message>
    <message>
        <source>Optional, max 10 chars</source>
        <translation>Optional, max 10 chars</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>Author name, max 60 chars</source>
        <translation>Author name, max 60 chars</translation>
    </message>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Beey automatic transcription</translation>
    </message>
    <message>
        <source>Enable automatic transcription</source>
        <translation>Enable automatic transcription</translation>
    </message>
    <message>
        <source>User identification:</source>
        <translation>User identification:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>QLineEdit { border: 2px solid grey}</source>
        <translation>QLineEdit { border: 2px solid grey}</translation>
    </message>
    <message>
        <source>/</source>
        <translation>/</translation>
    </message>
</context>
<context>
    <name>GeneralPrefsDlg</name>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>User Profiles Directory</source>
        <translation>User Profiles Directory</translation>
    </message>
    <message>
        <source>Working Directory</source>
        <translation>Working Directory</translation>
    </message>
    <message>
        <source>Imports Directory</source>
        <translation>Imports Directory</translation>
    </message>
    <message>
        <source>Autostart import</source>
        <translation>Autostart import</translation>
    </message>
    <message>
        <source>Password Protection of Preferences</source>
        <translation>Password Protection of Preferences</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>Set Password</translation>
    </message>
    <message>
        <source>Log Settings</source>
        <translation>Log Settings</translation>
    </message>
    <message>
        <source>Log Level:</source>
        <translation>Log Level:</translation>
    </message>
    <message>
        <source>Logs Folder:</source>
        <translation>Logs Folder:</translation>
    </message>
    <message>
        <source>Auto delete logs older then</source>
        <translation>Auto delete logs older then</translation>
    </message>
    <message>
        <source>months.</source>
        <translation>months.</translation>
    </message>
    <message>
        <source>Create Hash For Main Record Audio File</source>
        <translation>Create Hash For Main Record Audio File</translation>
    </message>
    <message>
        <source>Avoid PC sleep or lock while the app is running</source>
        <translation>Avoid PC sleep or lock while the app is running</translation>
    </message>
    <message>
        <source>Automatic markers insert settings</source>
        <translation>Automatic markers insert settings</translation>
    </message>
    <message>
        <source>Auto insert mark on record start/end</source>
        <translation>Auto insert mark on record start/end</translation>
    </message>
    <message>
        <source>Auto insert mark on Dictate macro change</source>
        <translation>Auto insert mark on Dictate macro change</translation>
    </message>
    <message>
        <source>Creating new session</source>
        <translation>Creating new session</translation>
    </message>
    <message>
        <source>Enable customization of session author name in new session dialog</source>
        <translation>Enable customization of session author name in new session dialog</translation>
    </message>
    <message>
        <source>Auto run mictest when new session is opened and log it</source>
        <translation>Auto run mictest when new session is opened and log it</translation>
    </message>
    <message>
        <source>Use external file with mobile mikes definition to detect them and reduce result error</source>
        <translation>Use external file with mobile mikes definition to detect them and reduce result error</translation>
    </message>
    <message>
        <source>A file called MicTestNoErr.txt in Preferences folder can be used to define names for mikes to be considered as external/mobile. These mikes can fail in test as they do not have to be always connected.</source>
        <translation>A file called MicTestNoErr.txt in Preferences folder can be used to define names for mikes to be considered as external/mobile. These mikes can fail in test as they do not have to be always connected.</translation>
    </message>
    <message>
        <source>Room Name:</source>
        <translation>Room Name:</translation>
    </message>
    <message>
        <source>Court ID:</source>
        <translation>Court ID:</translation>
    </message>
    <message>
        <source>Advanced settings for new session dialog:</source>
        <translation>Advanced settings for new session dialog:</translation>
    </message>
    <message>
        <source>MultiTrack Recording</source>
        <translation>MultiTrack Recording</translation>
    </message>
    <message>
        <source>Small Court Hearing</source>
        <translation>Small Court Hearing</translation>
    </message>
    <message>
        <source>Secret Witness</source>
        <translation>Secret Witness</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>Modulated</source>
        <translation>Modulated</translation>
    </message>
    <message>
        <source>Predefined Channel Names And Colors</source>
        <translation>Predefined Channel Names And Colors</translation>
    </message>
    <message>
        <source>Input Channels</source>
        <translation>Input Channels</translation>
    </message>
    <message>
        <source>Export Channels</source>
        <translation>Export Channels</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Set Color</source>
        <translation>Set Color</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
<context>
    <name>CVTXGeneralPrefsDlg</name>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Level 1</source>
        <translation>Level 1</translation>
    </message>
    <message>
        <source>Level 2</source>
        <translation>Level 2</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>Channel Name</translation>
    </message>
    <message>
        <source>Please enter channel name.</source>
        <translation>Please enter channel name.</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Change Color</source>
        <translation>Change Color</translation>
    </message>
    <message>
        <source>Set New Password</source>
        <translation>Set New Password</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>New Password:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Confirm Password:</translation>
    </message>
    <message>
        <source>The passwords do not match. The password was not changed.</source>
        <translation>The passwords do not match. The password was not changed.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Select Directory</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Open Directory</translation>
    </message>
    <message>
        <source>Profile Folder Change</source>
        <translation>Profile Folder Change</translation>
    </message>
    <message>
        <source>This change will take effect after you restart the application. Do you want to continue?</source>
        <translation>This change will take effect after you restart the application. Do you want to continue?</translation>
    </message>
    <message>
        <source>The user profiles folder could not be written to %1.</source>
        <translation>The user profiles folder could not be written to %1.</translation>
    </message>
    <message>
        <source>Export and Transfer</source>
        <translation>Export and Transfer</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
</context>
<context>
    <name>ViewPrefsDlg</name>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>User Interface</source>
        <translation>User Interface</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>Show Quick Start Dialog at Startup</source>
        <translation>Show Quick Start Dialog at Startup</translation>
    </message>
    <message>
        <source>Show in Mini View after Startup</source>
        <translation>Show in Mini View after Startup</translation>
    </message>
    <message>
        <source>Windows always on top for views: </source>
        <translation>Windows always on top for views: </translation>
    </message>
    <message>
        <source>Mini View</source>
        <translation>Mini View</translation>
    </message>
    <message>
        <source>Full View</source>
        <translation>Full View</translation>
    </message>
    <message>
        <source>Number of days in sessions filter:</source>
        <translation>Number of days in sessions filter:</translation>
    </message>
    <message>
        <source>Disk Space Warning and Auto Delete Old Sessions</source>
        <translation>Disk Space Warning and Auto Delete Old Sessions</translation>
    </message>
    <message>
        <source>If there is less disk space then for</source>
        <translation>If there is less disk space then for</translation>
    </message>
    <message>
        <source>hours of recordings</source>
        <translation>hours of recordings</translation>
    </message>
    <message>
        <source>Make disk space at least for</source>
        <translation>Make disk space at least for</translation>
    </message>
    <message>
        <source>hours of recordings.</source>
        <translation>hours of recordings.</translation>
    </message>
    <message>
        <source>Auto delete description</source>
        <translation>Auto delete description</translation>
    </message>
    <message>
        <source>Display warning and delete old sessions dialog automatically</source>
        <translation>Display warning and delete old sessions dialog automatically</translation>
    </message>
    <message>
        <source>Auto stop recording if disk space is critically low</source>
        <translation>Auto stop recording if disk space is critically low</translation>
    </message>
    <message>
        <source>Missing Signal Settings</source>
        <translation>Missing Signal Settings</translation>
    </message>
    <message>
        <source>Signal Level Below:</source>
        <translation>Signal Level Below:</translation>
    </message>
    <message>
        <source>dB longing for:</source>
        <translation>dB longing for:</translation>
    </message>
    <message>
        <source>(mm::ss)</source>
        <translation>(mm::ss)</translation>
    </message>
    <message>
        <source>Show error dialog</source>
        <translation>Show error dialog</translation>
    </message>
    <message>
        <source>Web Browser Path</source>
        <translation>Web Browser Path</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Browser binary not found!!</source>
        <translation>Browser binary not found!!</translation>
    </message>
    <message>
        <source>mm:ss</source>
        <translation>mm:ss</translation>
    </message>
    <message>
        <source>color: rgb(255, 70, 70);</source>
        <translation>color: rgb(255, 70, 70);</translation>
    </message>
</context>
<context>
    <name>CVTXViewPrefsDlg</name>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>Czech</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polish</translation>
    </message>
    <message>
        <source>Language settings changed</source>
        <translation>Language settings changed</translation>
    </message>
    <message>
        <source>Application restart is require for changes to take effect.</source>
        <translation>Application restart is require for changes to take effect.</translation>
    </message>
    <message>
        <source>Set Browser Binary</source>
        <translation>Set Browser Binary</translation>
    </message>
</context>
<context>
    <name>ExportPrefsDlg</name>
    <message>
        <source>Export and Transfer</source>
        <translation>Export and Transfer</translation>
    </message>
    <message>
        <source>Folders Setings</source>
        <translation>Folders Setings</translation>
    </message>
    <message>
        <source>Local Folder:</source>
        <translation>Local Folder:</translation>
    </message>
    <message>
        <source>Network Folder:</source>
        <translation>Network Folder:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Export quality settings</source>
        <translation>Export quality settings</translation>
    </message>
    <message>
        <source>Output Audio Format:</source>
        <translation>Output Audio Format:</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Sample Rate:</translation>
    </message>
    <message>
        <source>Export Quality:</source>
        <translation>Export Quality:</translation>
    </message>
    <message>
        <source>Bit Depth:</source>
        <translation>Bit Depth:</translation>
    </message>
    <message>
        <source>Stereo Export Settings</source>
        <translation>Stereo Export Settings</translation>
    </message>
    <message>
        <source>Transfer Exported Files:</source>
        <translation>Transfer Exported Files:</translation>
    </message>
    <message>
        <source>To Local Folder</source>
        <translation>To Local Folder</translation>
    </message>
    <message>
        <source>To Network Folder</source>
        <translation>To Network Folder</translation>
    </message>
    <message>
        <source>Create ISO file</source>
        <translation>Create ISO file</translation>
    </message>
    <message>
        <source>a</source>
        <translation>a</translation>
    </message>
    <message>
        <source>Burn to CD/DVD</source>
        <translation>Burn to CD/DVD</translation>
    </message>
    <message>
        <source>Advanced:</source>
        <translation>Advanced:</translation>
    </message>
    <message>
        <source>Create Hash File</source>
        <translation>Create Hash File</translation>
    </message>
    <message>
        <source>Copy Markers File</source>
        <translation>Copy Markers File</translation>
    </message>
    <message>
        <source>Avoid ID3 tags (compatibility with old transcription SW)</source>
        <translation>Avoid ID3 tags (compatibility with old transcription SW)</translation>
    </message>
    <message>
        <source>4 Tracks Export</source>
        <translation>4 Tracks Export</translation>
    </message>
    <message>
        <source>Create Hash Files</source>
        <translation>Create Hash Files</translation>
    </message>
    <message>
        <source>Default Export Settings</source>
        <translation>Default Export Settings</translation>
    </message>
    <message>
        <source>Auto export session on close</source>
        <translation>Auto export session on close</translation>
    </message>
    <message>
        <source>Set Export Levels and Routings Settings</source>
        <translation>Set Export Levels and Routings Settings</translation>
    </message>
    <message>
        <source>Transport Live Mode</source>
        <translation>Transport Live Mode</translation>
    </message>
    <message>
        <source>Time Range Settings</source>
        <translation>Time Range Settings</translation>
    </message>
    <message>
        <source>Adjust Export Levels and Routings Settings</source>
        <translation>Adjust Export Levels and Routings Settings</translation>
    </message>
    <message>
        <source>Force new audiorender</source>
        <translation>Force new audiorender</translation>
    </message>
    <message>
        <source>* Audio render will be processed again if you change quality settings or routings and levels for mixdown.</source>
        <translation>* Audio render will be processed again if you change quality settings or routings and levels for mixdown.</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXExportPrefsDlg</name>
    <message>
        <source>Wave (Microsoft) (*.wav)</source>
        <translation>Wave (Microsoft) (*.wav)</translation>
    </message>
    <message>
        <source>Mp3 Audio (*.mp3)</source>
        <translation>Mp3 Audio (*.mp3)</translation>
    </message>
    <message>
        <source>64 kbps</source>
        <translation>64 kbps</translation>
    </message>
    <message>
        <source>96 kbps</source>
        <translation>96 kbps</translation>
    </message>
    <message>
        <source>128 kbps</source>
        <translation>128 kbps</translation>
    </message>
    <message>
        <source>160 kbps</source>
        <translation>160 kbps</translation>
    </message>
    <message>
        <source>192 kbps</source>
        <translation>192 kbps</translation>
    </message>
    <message>
        <source>256 kbps</source>
        <translation>256 kbps</translation>
    </message>
    <message>
        <source>44.1 kHz</source>
        <translation>44.1 kHz</translation>
    </message>
    <message>
        <source>48 kHz</source>
        <translation>48 kHz</translation>
    </message>
    <message>
        <source>Show Dialog</source>
        <translation>Show Dialog</translation>
    </message>
    <message>
        <source>Invalid Time Range</source>
        <translation>Invalid Time Range</translation>
    </message>
    <message>
        <source>Selected time range is invalid. Please select at least 2 s range.</source>
        <translation>Selected time range is invalid. Please select at least 2 s range.</translation>
    </message>
    <message>
        <source>Start Time: </source>
        <translation>Start Time: </translation>
    </message>
    <message>
        <source>End Time: </source>
        <translation>End Time: </translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Select Directory</translation>
    </message>
</context>
<context>
    <name>exportLevelsDlg</name>
    <message>
        <source>Export Levels Settings Dialog</source>
        <translation>Export Levels Settings Dialog</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXExportLevelsDlg</name>
    <message>
        <source>ST</source>
        <translation>ST</translation>
    </message>
</context>
<context>
    <name>groupSetupWdg</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>AM</source>
        <translation>AM</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>QPushButton {padding : 2px; background-color : rgba(102, 153, 254,0); border-width : 0px; border-style : solid; border-radius : 2px; image : url(:/Bancora/Bitmaps/Bancora/edit.svg); text-align: center;}

QPushButton:checked {background-color :	rgba(102, 153, 254,0); }
QPushButton:hover {background-color :	rgba(102, 153, 254,1); }</source>
        <translation>QPushButton {padding : 2px; background-color : rgba(102, 153, 254,0); border-width : 0px; border-style : solid; border-radius : 2px; image : url(:/Bancora/Bitmaps/Bancora/edit.svg); text-align: center;}

QPushButton:checked {background-color :	rgba(102, 153, 254,0); }
QPushButton:hover {background-color :	rgba(102, 153, 254,1); }</translation>
    </message>
    <message>
        <source>QPushButton {padding: 5px; background-color : rgba(220, 220, 220, 1); border-width : 0px; border-style : solid; border-radius : 4px;  text-align: center;}
QPushButton:checked {background-color :	rgb(145, 229, 119); }
QPushButton:pressed {background-color :	rgb(72, 72, 72); }</source>
        <translation>QPushButton {padding: 5px; background-color : rgba(220, 220, 220, 1); border-width : 0px; border-style : solid; border-radius : 4px;  text-align: center;}
QPushButton:checked {background-color :	rgb(145, 229, 119); }
QPushButton:pressed {background-color :	rgb(72, 72, 72); }</translation>
    </message>
    <message>
        <source>CVTXSlider {background-color: black; 
border-radius: 5px;}
QLabel {
background-color: black;
color: white;
}</source>
        <translation>CVTXSlider {background-color: black; 
border-radius: 5px;}
QLabel {
background-color: black;
color: white;
}</translation>
    </message>
    <message>
        <source>CVTXSlider {background-color: black; 
border-radius: 5px;}

QLabel {
background-color: black;
color: white;
}</source>
        <translation>CVTXSlider {background-color: black; 
border-radius: 5px;}

QLabel {
background-color: black;
color: white;
}</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraGroupSetupWdg</name>
    <message>
        <source>Adjust Channel Volume: </source>
        <translation>Adjust Channel Volume: </translation>
    </message>
    <message>
        <source> Left</source>
        <translation> Left</translation>
    </message>
    <message>
        <source> Right</source>
        <translation> Right</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>Adjust Channel Panorama: </source>
        <translation>Adjust Channel Panorama: </translation>
    </message>
</context>
<context>
    <name>bancoraMainWnd</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Switch to micro view</source>
        <translation>Switch to micro view</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>Import/Open...</source>
        <translation>Import/Open...</translation>
    </message>
    <message>
        <source>Recent Sessions</source>
        <translation>Recent Sessions</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>Transport</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>New</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Session Properties</source>
        <translation>Session Properties</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Ctrl+F4</source>
        <translation>Ctrl+F4</translation>
    </message>
    <message>
        <source>Export Audio</source>
        <translation>Export Audio</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Session or Export</source>
        <translation>Session or Export</translation>
    </message>
    <message>
        <source>External Audio File</source>
        <translation>External Audio File</translation>
    </message>
    <message>
        <source>DSS/DS2 File</source>
        <translation>DSS/DS2 File</translation>
    </message>
    <message>
        <source>Clear history</source>
        <translation>Clear history</translation>
    </message>
    <message>
        <source>Show Quick Start Dialog at Startup</source>
        <translation>Show Quick Start Dialog at Startup</translation>
    </message>
    <message>
        <source>Show in Mini View after Startup</source>
        <translation>Show in Mini View after Startup</translation>
    </message>
    <message>
        <source>Mini View is Always On Top</source>
        <translation>Mini View is Always On Top</translation>
    </message>
    <message>
        <source>Full View is Always On Top</source>
        <translation>Full View is Always On Top</translation>
    </message>
    <message>
        <source>Mini View</source>
        <translation>Mini View</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>Micro View</source>
        <translation>Micro View</translation>
    </message>
    <message>
        <source>Ctrl+U</source>
        <translation>Ctrl+U</translation>
    </message>
    <message>
        <source>Delete old sessions dialog</source>
        <translation>Delete old sessions dialog</translation>
    </message>
    <message>
        <source>Show logs in external application</source>
        <translation>Show logs in external application</translation>
    </message>
    <message>
        <source>Beey transcription window</source>
        <translation>Beey transcription window</translation>
    </message>
    <message>
        <source>Beey Window is Always On Top</source>
        <translation>Beey Window is Always On Top</translation>
    </message>
    <message>
        <source>Start Playing</source>
        <translation>Start Playing</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Stop Playing</source>
        <translation>Stop Playing</translation>
    </message>
    <message>
        <source>F6</source>
        <translation>F6</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>F7</source>
        <translation>F7</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>Previous Marker</source>
        <translation>Previous Marker</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>Next Marker</source>
        <translation>Next Marker</translation>
    </message>
    <message>
        <source>F11</source>
        <translation>F11</translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation>Insert Marker</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferences</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>Notavi User Manual</source>
        <translation>Notavi User Manual</translation>
    </message>
    <message>
        <source>Video Manuals</source>
        <translation>Video Manuals</translation>
    </message>
    <message>
        <source>About Notavi</source>
        <translation>About Notavi</translation>
    </message>
    <message>
        <source>Force Reconnect</source>
        <translation>Force Reconnect</translation>
    </message>
    <message>
        <source>TestFnc1</source>
        <translation>TestFnc1</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Full Screen</translation>
    </message>
    <message>
        <source>Lock Notes Editor</source>
        <translation>Lock Notes Editor</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Prepare for Recording</source>
        <translation>Prepare for Recording</translation>
    </message>
    <message>
        <source>F4</source>
        <translation>F4</translation>
    </message>
    <message>
        <source>Pause Playing</source>
        <translation>Pause Playing</translation>
    </message>
    <message>
        <source>Start Driver</source>
        <translation>Start Driver</translation>
    </message>
    <message>
        <source>Stop Driver</source>
        <translation>Stop Driver</translation>
    </message>
    <message>
        <source>Export Levels Dialog</source>
        <translation>Export Levels Dialog</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>Start Recording</translation>
    </message>
    <message>
        <source>Pause Recording</source>
        <translation>Pause Recording</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>Stop Recording</translation>
    </message>
    <message>
        <source>To Local Folder</source>
        <translation>To Local Folder</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraMainWnd</name>
    <message>
        <source>Checking...</source>
        <translation>Checking...</translation>
    </message>
    <message>
        <source>Checking audio stream</source>
        <translation>Checking audio stream</translation>
    </message>
    <message>
        <source>Application Closed</source>
        <translation>Application Closed</translation>
    </message>
    <message>
        <source>Initializing Notavi KALX application...</source>
        <translation>Initializing Notavi KALX application...</translation>
    </message>
    <message>
        <source>Recording in progress. Are you sure to exit the application?</source>
        <translation>Recording in progress. Are you sure to exit the application?</translation>
    </message>
    <message>
        <source>Playback in progress. Are you sure to exit the application?</source>
        <translation>Playback in progress. Are you sure to exit the application?</translation>
    </message>
    <message>
        <source>Session is opened. Are you sure to exit the application?</source>
        <translation>Session is opened. Are you sure to exit the application?</translation>
    </message>
    <message>
        <source>Windows Restart Blocked</source>
        <translation>Windows Restart Blocked</translation>
    </message>
    <message>
        <source>Windows Restart Blocked Failed</source>
        <translation>Windows Restart Blocked Failed</translation>
    </message>
    <message>
        <source>Interaction not allowed.</source>
        <translation>Interaction not allowed.</translation>
    </message>
    <message>
        <source>Audio stream is OK</source>
        <translation>Audio stream is OK</translation>
    </message>
    <message>
        <source>Problems detected. Resetting audio stream...</source>
        <translation>Problems detected. Resetting audio stream...</translation>
    </message>
    <message>
        <source>Stream OK</source>
        <translation>Stream OK</translation>
    </message>
    <message>
        <source>Restarting...</source>
        <translation>Restarting...</translation>
    </message>
    <message>
        <source>Application Start</source>
        <translation>Application Start</translation>
    </message>
    <message>
        <source>Session Name</source>
        <translation>Session Name</translation>
    </message>
    <message>
        <source>New Session Created</source>
        <translation>New Session Created</translation>
    </message>
    <message>
        <source>Opening session failed</source>
        <translation>Opening session failed</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Open Session</translation>
    </message>
    <message>
        <source>Recording in progress. Are you sure you want to close the session?</source>
        <translation>Recording in progress. Are you sure you want to close the session?</translation>
    </message>
    <message>
        <source>Playback in progress. Are you sure you want to close the session?</source>
        <translation>Playback in progress. Are you sure you want to close the session?</translation>
    </message>
    <message>
        <source>Close Session</source>
        <translation>Close Session</translation>
    </message>
    <message>
        <source>Automatic export failed</source>
        <translation>Automatic export failed</translation>
    </message>
    <message>
        <source>Recording in progress, cannot rename the session.</source>
        <translation>Recording in progress, cannot rename the session.</translation>
    </message>
    <message>
        <source>Enter new session description</source>
        <translation>Enter new session description</translation>
    </message>
    <message>
        <source>No Session open. Please open or create a session from the Session Menu.</source>
        <translation>No Session open. Please open or create a session from the Session Menu.</translation>
    </message>
    <message>
        <source>%1 h %2 m left.</source>
        <translation>%1 h %2 m left.</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>All success</source>
        <translation>All success</translation>
    </message>
    <message>
        <source>All supported audio Files</source>
        <translation>All supported audio Files</translation>
    </message>
    <message>
        <source>An error occurred during the export, cannot write to an export file!</source>
        <translation>An error occurred during the export, cannot write to an export file!</translation>
    </message>
    <message>
        <source>An error occurred during the export, disc has been disconnected!</source>
        <translation>An error occurred during the export, disc has been disconnected!</translation>
    </message>
    <message>
        <source>An error occurred during the export, disc is full!</source>
        <translation>An error occurred during the export, disc is full!</translation>
    </message>
    <message>
        <source>An error occurred during the recording, disc has been disconnected!</source>
        <translation>An error occurred during the recording, disc has been disconnected!</translation>
    </message>
    <message>
        <source>An error occurred during the recording, disc is full!</source>
        <translation>An error occurred during the recording, disc is full!</translation>
    </message>
    <message>
        <source>An unspecified error occurred during the export!</source>
        <translation>An unspecified error occurred during the export!</translation>
    </message>
    <message>
        <source>An unspecified error occurred during the recording!</source>
        <translation>An unspecified error occurred during the recording!</translation>
    </message>
    <message>
        <source>Audio File Opened</source>
        <translation>Audio File Opened</translation>
    </message>
    <message>
        <source>Audio Stream connection lost! Check your connection to KALX.</source>
        <translation>Audio Stream connection lost! Check your connection to KALX.</translation>
    </message>
    <message>
        <source>BR</source>
        <translation>BR</translation>
    </message>
    <message>
        <source>BR reports error: E%1 - target folder is full.</source>
        <translation>BR reports error: E%1 - target folder is full.</translation>
    </message>
    <message>
        <source>BR reports error: E1 - target folder not available.</source>
        <translation>BR reports error: E1 - target folder not available.</translation>
    </message>
    <message>
        <source>BR state: recording</source>
        <translation>BR state: recording</translation>
    </message>
    <message>
        <source>BR state: stopped</source>
        <translation>BR state: stopped</translation>
    </message>
    <message>
        <source>Backup recorder OK</source>
        <translation>Backup recorder OK</translation>
    </message>
    <message>
        <source>Backup recorder is available but it is in error state.</source>
        <translation>Backup recorder is available but it is in error state.</translation>
    </message>
    <message>
        <source>Backup recorder is not available!</source>
        <translation>Backup recorder is not available!</translation>
    </message>
    <message>
        <source>Beey problem - can not connect to project with response code </source>
        <translation>Beey problem - can not connect to project with response code </translation>
    </message>
    <message>
        <source>Beey problem - can not create project with response code </source>
        <translation>Beey problem - can not create project with response code </translation>
    </message>
    <message>
        <source>Beey problem - can not enque project for transcription with code </source>
        <translation>Beey problem - can not enque project for transcription with code </translation>
    </message>
    <message>
        <source>Beey problem - can not share the project to user with response code </source>
        <translation>Beey problem - can not share the project to user with response code </translation>
    </message>
    <message>
        <source>Beey problem - reconnecting upload ws for project </source>
        <translation>Beey problem - reconnecting upload ws for project </translation>
    </message>
    <message>
        <source>Cannot open exported session: </source>
        <translation>Cannot open exported session: </translation>
    </message>
    <message>
        <source>Cannot open selected file!</source>
        <translation>Cannot open selected file!</translation>
    </message>
    <message>
        <source>Cannot open selected file: </source>
        <translation>Cannot open selected file: </translation>
    </message>
    <message>
        <source>Cannot start the program: </source>
        <translation>Cannot start the program: </translation>
    </message>
    <message>
        <source>Control connection to KALX lost! Check your connection to KALX.</source>
        <translation>Control connection to KALX lost! Check your connection to KALX.</translation>
    </message>
    <message>
        <source>DSS/DS2 File</source>
        <translation>DSS/DS2 File</translation>
    </message>
    <message>
        <source>Delete old sessions - dialog on startup</source>
        <translation>Delete old sessions - dialog on startup</translation>
    </message>
    <message>
        <source>Delete old sessions - dialog opened manually</source>
        <translation>Delete old sessions - dialog opened manually</translation>
    </message>
    <message>
        <source>Delete old sessions dialog accepted</source>
        <translation>Delete old sessions dialog accepted</translation>
    </message>
    <message>
        <source>Delete old sessions dialog rejected</source>
        <translation>Delete old sessions dialog rejected</translation>
    </message>
    <message>
        <source>Deleting sessions...</source>
        <translation>Deleting sessions...</translation>
    </message>
    <message>
        <source>Entered password is not valid!</source>
        <translation>Entered password is not valid!</translation>
    </message>
    <message>
        <source>Export Successfully Finished</source>
        <translation>Export Successfully Finished</translation>
    </message>
    <message>
        <source>Export in progress, please wait.</source>
        <translation>Export in progress, please wait.</translation>
    </message>
    <message>
        <source>Exported Session Opened</source>
        <translation>Exported Session Opened</translation>
    </message>
    <message>
        <source>Externally</source>
        <translation>Externally</translation>
    </message>
    <message>
        <source>Failed for: </source>
        <translation>Failed for: </translation>
    </message>
    <message>
        <source>Import DSS/DS2 file failed</source>
        <translation>Import DSS/DS2 file failed</translation>
    </message>
    <message>
        <source>Importing DSS/DS2 file failed with error:</source>
        <translation>Importing DSS/DS2 file failed with error:</translation>
    </message>
    <message>
        <source>Invalid Password</source>
        <translation>Invalid Password</translation>
    </message>
    <message>
        <source>Markers could not be saved to the file: </source>
        <translation>Markers could not be saved to the file: </translation>
    </message>
    <message>
        <source>Mic Test Finished</source>
        <translation>Mic Test Finished</translation>
    </message>
    <message>
        <source>Mic Test Started</source>
        <translation>Mic Test Started</translation>
    </message>
    <message>
        <source>Multichannel export</source>
        <translation>Multichannel export</translation>
    </message>
    <message>
        <source>No connection to KALX! Click the button to reconnect.</source>
        <translation>No connection to KALX! Click the button to reconnect.</translation>
    </message>
    <message>
        <source>No signal in all tracks problem detected! Please check KALX status.</source>
        <translation>No signal in all tracks problem detected! Please check KALX status.</translation>
    </message>
    <message>
        <source>Open DSS/DS2 audio file...</source>
        <translation>Open DSS/DS2 audio file...</translation>
    </message>
    <message>
        <source>Open audio file...</source>
        <translation>Open audio file...</translation>
    </message>
    <message>
        <source>Open/Import...</source>
        <translation>Open/Import...</translation>
    </message>
    <message>
        <source>PC connected to KALX</source>
        <translation>PC connected to KALX</translation>
    </message>
    <message>
        <source>Playback in progress, cannot open Preferences.</source>
        <translation>Playback in progress, cannot open Preferences.</translation>
    </message>
    <message>
        <source>Please Enter Your Password:</source>
        <translation>Please Enter Your Password:</translation>
    </message>
    <message>
        <source>Preferences Are Locked</source>
        <translation>Preferences Are Locked</translation>
    </message>
    <message>
        <source>Preferences Fail to Open</source>
        <translation>Preferences Fail to Open</translation>
    </message>
    <message>
        <source>Preferences Opened</source>
        <translation>Preferences Opened</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Reconnecting beey sockets</source>
        <translation>Reconnecting beey sockets</translation>
    </message>
    <message>
        <source>Recording in progress, cannot open Preferences.</source>
        <translation>Recording in progress, cannot open Preferences.</translation>
    </message>
    <message>
        <source>Recording in progress, cannot start export.</source>
        <translation>Recording in progress, cannot start export.</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>Server messages:</source>
        <translation>Server messages:</translation>
    </message>
    <message>
        <source>Session is opened. Are you sure to close it and open the new one?</source>
        <translation>Session is opened. Are you sure to close it and open the new one?</translation>
    </message>
    <message>
        <source>Sessions and exports</source>
        <translation>Sessions and exports</translation>
    </message>
    <message>
        <source>Switch to normal window</source>
        <translation>Switch to normal window</translation>
    </message>
    <message>
        <source>Switch to small window</source>
        <translation>Switch to small window</translation>
    </message>
    <message>
        <source>There is no audio to export, the session audio file is empty.</source>
        <translation>There is no audio to export, the session audio file is empty.</translation>
    </message>
    <message>
        <source>To Delete: </source>
        <translation>To Delete: </translation>
    </message>
    <message>
        <source>Unable to delete some of the sessions:</source>
        <translation>Unable to delete some of the sessions:</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Upload socket to Beey is reconnecting...</source>
        <translation>Upload socket to Beey is reconnecting...</translation>
    </message>
</context>
<context>
    <name>delayedStartDlg</name>
    <message>
        <source>Delayed Start</source>
        <translation>Delayed Start</translation>
    </message>
    <message>
        <source>Start Immediately</source>
        <translation>Start Immediately</translation>
    </message>
</context>
<context>
    <name>CVTXDelayedStartDlg</name>
    <message numerus="yes">
        <source>Delayed start enabled. Application will start in %n seconds.</source>
        <translation>
            <numerusform>Delayed start enabled. Application will start in %n second.</numerusform>
            <numerusform>Delayed start enabled. Application will start in %n seconds.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Another instance of the </source>
        <translation>Another instance of the </translation>
    </message>
    <message>
        <source> application is already running!</source>
        <translation> application is already running!</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraTrackScrollWdg</name>
    <message>
        <source>Set Track Speed: </source>
        <translation>Set Track Speed: </translation>
    </message>
    <message>
        <source>Set Track Position: </source>
        <translation>Set Track Position: </translation>
    </message>
</context>
<context>
    <name>trackScrollWdg</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Set Track Position</source>
        <translation>Set Track Position</translation>
    </message>
    <message>
        <source>Set Track Speed</source>
        <translation>Set Track Speed</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraAppLoginDlg</name>
    <message>
        <source>Please enter account name.</source>
        <translation>Please enter account name.</translation>
    </message>
    <message>
        <source>Account already exists, please enter another name.</source>
        <translation>Account already exists, please enter another name.</translation>
    </message>
    <message>
        <source>Are you sure to remove account name %1 ?</source>
        <translation>Are you sure to remove account name %1 ?</translation>
    </message>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</translation>
    </message>
</context>
<context>
    <name>appLoginDlg</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Select setting:</source>
        <translation>Select setting:</translation>
    </message>
    <message>
        <source>Create Setting</source>
        <translation>Create Setting</translation>
    </message>
    <message>
        <source>Remove Setting</source>
        <translation>Remove Setting</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMainWndMini</name>
    <message>
        <source>Small View</source>
        <translation>Small View</translation>
    </message>
</context>
<context>
    <name>bancoraMainWndMini</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Remaining Time</source>
        <translation>Remaining Time</translation>
    </message>
    <message>
        <source>Recording Time</source>
        <translation>Recording Time</translation>
    </message>
    <message>
        <source>Switch to Normal View</source>
        <translation>Switch to Normal View</translation>
    </message>
    <message>
        <source>0:00:00</source>
        <translation>0:00:00</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
</context>
<context>
    <name>aboutDlg</name>
    <message>
        <source>About Notavi</source>
        <translation>About Notavi</translation>
    </message>
    <message>
        <source>This program uses an open source software under the GNU LGPL v. 2.1 license:</source>
        <translation>This program uses an open source software under the GNU LGPL v. 2.1 license:</translation>
    </message>
    <message>
        <source>&lt;p&gt;LAME MP3 Encoder&lt;br/&gt;https://lame.sourceforge.io&lt;/p&gt;&lt;p&gt;Libsndfile&lt;br/&gt;https://libsndfile.github.io/libsndfile/&lt;/p&gt;&lt;p&gt;Qt UI Framework&lt;br/&gt;https://www.qt.io&lt;/p&gt;&lt;p&gt;TagLib Audio Meta-Data Library&lt;br/&gt;https://taglib.org&lt;/p&gt;&lt;p&gt;SoundTouch Library&lt;br/&gt;https://www.surina.net/soundtouch/&lt;/p&gt;</source>
        <translation>&lt;p&gt;LAME MP3 Encoder&lt;br/&gt;https://lame.sourceforge.io&lt;/p&gt;&lt;p&gt;Libsndfile&lt;br/&gt;https://libsndfile.github.io/libsndfile/&lt;/p&gt;&lt;p&gt;Qt UI Framework&lt;br/&gt;https://www.qt.io&lt;/p&gt;&lt;p&gt;TagLib Audio Meta-Data Library&lt;br/&gt;https://taglib.org&lt;/p&gt;&lt;p&gt;SoundTouch Library&lt;br/&gt;https://www.surina.net/soundtouch/&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.2.1 Licence&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.2.1 Licence&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.3 Licence&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.3 Licence&lt;/a&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Made by Veltrona</source>
        <translation>Made by Veltrona</translation>
    </message>
    <message>
        <source>, Version: </source>
        <translation>, Version: </translation>
    </message>
</context>
<context>
    <name>CVTXDiscImage</name>
    <message>
        <source>No optical drive found to burn the disc on.</source>
        <translation>No optical drive found to burn the disc on.</translation>
    </message>
    <message>
        <source>Several optical drives found and none chosen to burn the disc on.</source>
        <translation>Several optical drives found and none chosen to burn the disc on.</translation>
    </message>
    <message>
        <source>Choose the drive beside &quot;Burn to CD/DVD&quot; in the export preferences.</source>
        <translation>Choose the drive beside &quot;Burn to CD/DVD&quot; in the export preferences.</translation>
    </message>
    <message>
        <source>The drive %1 is not an optical drive of this computer.</source>
        <translation>The drive %1 is not an optical drive of this computer.</translation>
    </message>
    <message>
        <source>The disc image cannot be read:</source>
        <translation>The disc image cannot be read:</translation>
    </message>
</context>
<context>
    <name>DSSDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Import DSS (DS2) file</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Target folder:</source>
        <translation>Target folder:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>* File is encrypted. Plese enter the password.</source>
        <translation>* File is encrypted. Plese enter the password.</translation>
    </message>
    <message>
        <source>Audio properties:</source>
        <translation>Audio properties:</translation>
    </message>
    <message>
        <source>Create description file with marks etc...</source>
        <translation>Create description file with marks etc...</translation>
    </message>
    <message>
        <source>Start Conversion</source>
        <translation>Start Conversion</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
</context>
</TS>
