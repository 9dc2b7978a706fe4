<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>BeeyTranscriptionTextWindow</name>
    <message>
        <source>Beey automatic transcription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beey services status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project id:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload WS status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcription status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcript WS status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Transcription overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open project on web</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CVTXBancoraSessionManager</name>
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
</context>
<context>
    <name>CVTXBeeyTranscriptionSetupDlg</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enable automatic transcription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enabled by default for new sessions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Beey window always on top</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CVTXBeeyTranscriptionTextWindow</name>
    <message>
        <source>Started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>InProgress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completed</source>
        <translation type="unfinished"></translation>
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
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can not convert port number!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection test succeeded. Server build info is: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token validity check finished with result: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection test failed. Return code: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reply error: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>exportDialog</name>
    <message>
        <source>Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Folder:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Settings:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio Render Status:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically close dialog when done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shutdown Computer after Export and Transfer finishes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reveal Exported Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Error Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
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
</TS>
