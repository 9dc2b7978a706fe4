<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>BeeyTranscriptionTextWindow</name>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Automatický přepis Beey</translation>
    </message>
    <message>
        <source>Beey services status</source>
        <translation>Stav služeb Beey</translation>
    </message>
    <message>
        <source>Project id:</source>
        <translation>ID projektu:</translation>
    </message>
    <message>
        <source>Upload status:</source>
        <translation>Stav odesílání:</translation>
    </message>
    <message>
        <source>Upload WS status:</source>
        <translation>Stav WS odesílání:</translation>
    </message>
    <message>
        <source>Project status:</source>
        <translation>Stav projektu:</translation>
    </message>
    <message>
        <source>Transcription status:</source>
        <translation>Stav přepisu:</translation>
    </message>
    <message>
        <source>Transcript WS status:</source>
        <translation>Stav WS přepisu:</translation>
    </message>
    <message>
        <source>More info</source>
        <translation>Více informací</translation>
    </message>
    <message>
        <source>Transcription overview</source>
        <translation>Přehled přepisu</translation>
    </message>
    <message>
        <source>Open project on web</source>
        <translation>Otevřít projekt na webu</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraSessionManager</name>
    <message>
        <source>The session&apos;s recording cannot be read: %1
The file is left as it is; nothing can be played or recorded in this session.</source>
        <translation>Záznam jednání nelze přečíst: %1
Soubor zůstává beze změny; v tomto jednání nelze nic přehrát ani nahrát.</translation>
    </message>
    <message>
        <source>The session&apos;s recording is shorter than its header says (the file was cut short): %1
What is there can be played; the file is left as it is and nothing can be recorded into it.</source>
        <translation>Záznam jednání je kratší, než uvádí jeho hlavička (soubor byl zkrácen): %1
Dochovanou část lze přehrát; soubor zůstává beze změny a nelze do něj nahrávat.</translation>
    </message>
    <message>
        <source>Session Info</source>
        <translation>Informace o jednání</translation>
    </message>
    <message>
        <source>Session Notes</source>
        <translation>Poznámky k jednání</translation>
    </message>
    <message>
        <source>Markers</source>
        <translation>Značky</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Název</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>Marker Name</source>
        <translation>Název značky</translation>
    </message>
    <message>
        <source>Marker Time</source>
        <translation>Čas značky</translation>
    </message>
    <message>
        <source>Channel </source>
        <translation>Kanál </translation>
    </message>
    <message>
        <source>Group </source>
        <translation>Skupina </translation>
    </message>
    <message>
        <source>Output Channel </source>
        <translation>Výstupní kanál </translation>
    </message>
    <message>
        <source>Left Channel</source>
        <translation>Levý kanál</translation>
    </message>
    <message>
        <source>Right Channel</source>
        <translation>Pravý kanál</translation>
    </message>
    <message>
        <source>Cannot find Session Configuration file!</source>
        <translation>Nelze najít konfigurační soubor jednání!</translation>
    </message>
    <message>
        <source>Cannot find Session Audio file!</source>
        <translation>Nelze najít zvukový soubor jednání!</translation>
    </message>
    <message>
        <source>Audio Rendering</source>
        <translation>Renderování zvuku</translation>
    </message>
    <message>
        <source>Hashing Files</source>
        <translation>Výpočet otisků souborů</translation>
    </message>
    <message>
        <source>Transfering Rendering</source>
        <translation>Přenos exportu</translation>
    </message>
    <message>
        <source>Creating ISO File</source>
        <translation>Vytváření souboru ISO</translation>
    </message>
    <message>
        <source>Burning Execution</source>
        <translation>Vypalování</translation>
    </message>
    <message>
        <source>Live export files were not finished in time!</source>
        <translation>Soubory živého exportu nebyly včas dokončeny!</translation>
    </message>
    <message>
        <source>Can&apos;t save session file: %1!</source>
        <translation>Nelze uložit soubor jednání: %1!</translation>
    </message>
    <message>
        <source>Time left: </source>
        <translation>Zbývá: </translation>
    </message>
    <message>
        <source>Can&apos;t create local folder subfolder for stereo export files - </source>
        <translation>Nelze vytvořit podsložku místní složky pro stereo export - </translation>
    </message>
    <message>
        <source>Can&apos;t copy stereo export files to local folder - </source>
        <translation>Nelze zkopírovat soubory stereo exportu do místní složky - </translation>
    </message>
    <message>
        <source>Can&apos;t create remote folder subfolder for stereo export files - </source>
        <translation>Nelze vytvořit podsložku vzdálené složky pro stereo export - </translation>
    </message>
    <message>
        <source>Can&apos;t copy stereo export files to remote folder - </source>
        <translation>Nelze zkopírovat soubory stereo exportu do vzdálené složky - </translation>
    </message>
    <message>
        <source>Can&apos;t create local folder subfolder for mono export files - </source>
        <translation>Nelze vytvořit podsložku místní složky pro mono export - </translation>
    </message>
    <message>
        <source>Can&apos;t copy mono export files to local folder - </source>
        <translation>Nelze zkopírovat soubory mono exportu do místní složky - </translation>
    </message>
    <message>
        <source>Can&apos;t create remote folder subfolder for mono export files - </source>
        <translation>Nelze vytvořit podsložku vzdálené složky pro mono export - </translation>
    </message>
    <message>
        <source>Can&apos;t copy mono export files to remote folder - </source>
        <translation>Nelze zkopírovat soubory mono exportu do vzdálené složky - </translation>
    </message>
    <message>
        <source>The disc image is ready: </source>
        <translation>Obraz disku je připraven: </translation>
    </message>
    <message>
        <source>Cannot create the disc image: </source>
        <translation>Nelze vytvořit obraz disku: </translation>
    </message>
    <message>
        <source>There is nothing to transfer.</source>
        <translation>Není co přenést.</translation>
    </message>
    <message>
        <source>Target directory not set. Please choose it:</source>
        <translation>Cílová složka není nastavena. Vyberte ji prosím:</translation>
    </message>
    <message>
        <source>Target folder is not accessible. Operation aborted.</source>
        <translation>Cílová složka není přístupná. Operace byla přerušena.</translation>
    </message>
    <message>
        <source>Solution with this name already exists.</source>
        <translation>Jednání s tímto názvem již existuje.</translation>
    </message>
    <message>
        <source>Solution with this name already exists. Please retry with different name.</source>
        <translation>Jednání s tímto názvem již existuje. Zkuste to prosím s jiným názvem.</translation>
    </message>
    <message>
        <source>Can not make the directory.</source>
        <translation>Nelze vytvořit složku.</translation>
    </message>
    <message>
        <source>Can not create the target directory.</source>
        <translation>Nelze vytvořit cílovou složku.</translation>
    </message>
    <message>
        <source>Something is wrong!</source>
        <translation>Něco je špatně!</translation>
    </message>
    <message>
        <source>Some of the files cannot be copied.</source>
        <translation>Některé soubory nelze zkopírovat.</translation>
    </message>
    <message>
        <source>Cannot read session main file!</source>
        <translation>Nelze načíst hlavní soubor jednání!</translation>
    </message>
    <message>
        <source>Invalid Description File</source>
        <translation>Neplatný soubor popisu</translation>
    </message>
    <message>
        <source>Invalid or unsupported audio file</source>
        <translation>Neplatný nebo nepodporovaný zvukový soubor</translation>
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
        <translation>Zapnout automatický přepis</translation>
    </message>
    <message>
        <source>Enabled by default for new sessions</source>
        <translation>Ve výchozím stavu zapnuto pro nová jednání</translation>
    </message>
    <message>
        <source>Server address:</source>
        <translation>Adresa serveru:</translation>
    </message>
    <message>
        <source>Server port:</source>
        <translation>Port serveru:</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Otestovat spojení</translation>
    </message>
    <message>
        <source>Beey window always on top</source>
        <translation>Okno Beey vždy navrchu</translation>
    </message>
</context>
<context>
    <name>CVTXBeeyTranscriptionTextWindow</name>
    <message>
        <source>Started</source>
        <translation>Zahájeno</translation>
    </message>
    <message>
        <source>InProgress</source>
        <translation>Probíhá</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Dokončeno</translation>
    </message>
    <message>
        <source>More info</source>
        <translation>Více informací</translation>
    </message>
    <message>
        <source>Less info</source>
        <translation>Méně informací</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>CHYBA</translation>
    </message>
</context>
<context>
    <name>CVTXHWNetworkPrefsDlg</name>
    <message>
        <source>Mikes test OK</source>
        <translation>Test mikrofonů v pořádku</translation>
    </message>
    <message>
        <source>Mikes test failed</source>
        <translation>Test mikrofonů selhal</translation>
    </message>
    <message>
        <source>Mikes test failed BR</source>
        <translation>Test mikrofonů záložního rekordéru selhal</translation>
    </message>
    <message>
        <source>Test OK, mobile mic not connected</source>
        <translation>Test v pořádku, mobilní mikrofon není připojen</translation>
    </message>
    <message>
        <source>Backup recorder can not be accessed on IP: </source>
        <translation>Záložní rekordér není dostupný na IP: </translation>
    </message>
    <message>
        <source>Backup recorder unaccessible</source>
        <translation>Záložní rekordér nedostupný</translation>
    </message>
    <message>
        <source>Backup recorder refused the request</source>
        <translation>Záložní rekordér odmítl požadavek</translation>
    </message>
    <message>
        <source>Backup recorder free space is under threshold! Current free space is </source>
        <translation>Volné místo záložního rekordéru je pod limitem! Nyní volné místo: </translation>
    </message>
    <message>
        <source>Backup rceroder reports low space</source>
        <translation>Záložní rekordér hlásí málo místa</translation>
    </message>
    <message>
        <source>Backup recorder 802.1x certificates will expire soon. Days left: </source>
        <translation>Certifikáty 802.1x záložního rekordéru brzy vyprší. Zbývá dní: </translation>
    </message>
    <message>
        <source>Backup recorder certificates will expire soon</source>
        <translation>Certifikáty záložního rekordéru brzy vyprší</translation>
    </message>
    <message>
        <source>Backup recorder OK</source>
        <translation>Záložní rekordér v pořádku</translation>
    </message>
    <message>
        <source>Disk space: </source>
        <translation>Místo na disku: </translation>
    </message>
    <message>
        <source>Recommended browser not found</source>
        <translation>Doporučený prohlížeč nenalezen</translation>
    </message>
    <message>
        <source>Recommended web browser not found or set. Default browser used instead...</source>
        <translation>Doporučený webový prohlížeč nebyl nalezen ani nastaven. Použit výchozí prohlížeč...</translation>
    </message>
</context>
<context>
    <name>CVTXInputStringDlg</name>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>Zadaný název nesmí obsahovat žádný z následujících znaků: \ / : * ? &quot; &lt; &gt; |</translation>
    </message>
</context>
<context>
    <name>CVTXLogMachine</name>
    <message>
        <source>Please wait till the app finishes deleting old logs</source>
        <translation>Počkejte prosím, až aplikace dokončí mazání starých logů</translation>
    </message>
    <message>
        <source>Notavi KALX - Wait till the app closes</source>
        <translation>Notavi KALX - Počkejte na ukončení aplikace</translation>
    </message>
</context>
<context>
    <name>HWNetworkPrefsDlg</name>
    <message>
        <source>General</source>
        <translation>Obecné</translation>
    </message>
    <message>
        <source>Enable HW Networking</source>
        <translation>Povolit spojení s jednotkou</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP adresa:</translation>
    </message>
    <message>
        <source>Port Number:</source>
        <translation>Číslo portu:</translation>
    </message>
    <message>
        <source>Show warning window if control or audio stream connection is lost</source>
        <translation>Zobrazit varování při ztrátě spojení s ovládáním nebo zvukovým proudem</translation>
    </message>
    <message>
        <source>Reset macros to default state on first connection</source>
        <translation>Při prvním spojení vrátit makra do výchozího stavu</translation>
    </message>
    <message>
        <source>Check backuprecorder status on first connection</source>
        <translation>Při prvním spojení zkontrolovat stav záložního rekordéru</translation>
    </message>
    <message>
        <source>Show warning if free space is lower then</source>
        <translation>Varovat, je-li volné místo menší než</translation>
    </message>
    <message>
        <source>GB.</source>
        <translation>GB.</translation>
    </message>
    <message>
        <source>Show warning if the certificate will expore in less then</source>
        <translation>Varovat, vyprší-li certifikát za méně než</translation>
    </message>
    <message>
        <source>month.</source>
        <translation>měs.</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBeeyTranscriptionSetupDlg</name>
    <message>
        <source>Connection test</source>
        <translation>Test spojení</translation>
    </message>
    <message>
        <source>Can not convert port number!</source>
        <translation>Číslo portu nelze převést!</translation>
    </message>
    <message>
        <source>Connection test succeeded. Server build info is: </source>
        <translation>Test spojení proběhl úspěšně. Informace o sestavení serveru: </translation>
    </message>
    <message>
        <source>Token validity check finished with result: </source>
        <translation>Kontrola platnosti tokenu skončila s výsledkem: </translation>
    </message>
    <message>
        <source>Valid</source>
        <translation>Platný</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Neplatný</translation>
    </message>
    <message>
        <source>Connection test failed. Return code: </source>
        <translation>Test spojení selhal. Návratový kód: </translation>
    </message>
    <message>
        <source>Reply error: </source>
        <translation>Chyba odpovědi: </translation>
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
        <translation>Název jednání:</translation>
    </message>
    <message>
        <source>Export Folder:</source>
        <translation>Složka exportu:</translation>
    </message>
    <message>
        <source>Export Settings:</source>
        <translation>Nastavení exportu:</translation>
    </message>
    <message>
        <source>Audio Render Status:</source>
        <translation>Stav renderování zvuku:</translation>
    </message>
    <message>
        <source>Automatically close dialog when done</source>
        <translation>Po dokončení okno automaticky zavřít</translation>
    </message>
    <message>
        <source>Shutdown Computer after Export and Transfer finishes</source>
        <translation>Po dokončení exportu a přenosu vypnout počítač</translation>
    </message>
    <message>
        <source>Reveal Exported Files</source>
        <translation>Zobrazit exportované soubory</translation>
    </message>
    <message>
        <source>Cancel Export</source>
        <translation>Zrušit export</translation>
    </message>
    <message>
        <source>Show Error Log</source>
        <translation>Zobrazit záznam chyb</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>Skipped...</source>
        <translation>Přeskočeno...</translation>
    </message>
    <message>
        <source>Done!</source>
        <translation>Hotovo!</translation>
    </message>
    <message>
        <source>Audio Render Failed!</source>
        <translation>Renderování zvuku selhalo!</translation>
    </message>
    <message>
        <source>Cancelled!</source>
        <translation>Zrušeno!</translation>
    </message>
    <message>
        <source>Export Process Cancelled!</source>
        <translation>Proces exportu byl zrušen!</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Úspěch</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Selhalo</translation>
    </message>
    <message>
        <source>Retry export</source>
        <translation>Opakovat export</translation>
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
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraTransportControlWdg</name>
    <message>
        <source>Recording Started</source>
        <translation>Nahrávání zahájeno</translation>
    </message>
    <message>
        <source>Recording Stopped</source>
        <translation>Nahrávání zastaveno</translation>
    </message>
    <message>
        <source>Recording started</source>
        <translation>Nahrávání zahájeno</translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>Nahrávání zastaveno</translation>
    </message>
    <message>
        <source>Hold to Start Recording</source>
        <translation>Podržením spustíte nahrávání</translation>
    </message>
    <message>
        <source>Hold to Stop Recording</source>
        <translation>Podržením zastavíte nahrávání</translation>
    </message>
    <message>
        <source>Start Playback</source>
        <translation>Spustit přehrávání</translation>
    </message>
    <message>
        <source>Pause Playback</source>
        <translation>Pozastavit přehrávání</translation>
    </message>
    <message>
        <source>Stop Playback</source>
        <translation>Zastavit přehrávání</translation>
    </message>
    <message>
        <source>Fast Forward</source>
        <translation>Rychle vpřed</translation>
    </message>
    <message>
        <source>Fast Rewind</source>
        <translation>Rychle zpět</translation>
    </message>
    <message>
        <source>Over 24 hours</source>
        <translation>Více než 24 hodin</translation>
    </message>
    <message>
        <source>Disk space warning blinker activated</source>
        <translation>Zapnuto upozornění na nedostatek místa na disku</translation>
    </message>
    <message>
        <source>Disk space threshold reached. Do you want to open Delete old sessions dialog?</source>
        <translation>Byla dosažena mez volného místa na disku. Chcete otevřít dialog pro mazání starých jednání?</translation>
    </message>
    <message>
        <source>Disk space - recordings automatically stopped</source>
        <translation>Místo na disku - nahrávání automaticky zastaveno</translation>
    </message>
    <message>
        <source>Less than 5 minutes left. Recording has been automatically stopped!</source>
        <translation>Zbývá méně než 5 minut. Nahrávání bylo automaticky zastaveno!</translation>
    </message>
</context>
<context>
    <name>transportControlWdg</name>
    <message>
        <source>Form</source>
        <translation>Formulář</translation>
    </message>
    <message>
        <source>Record Time</source>
        <translation>Čas nahrávání</translation>
    </message>
    <message>
        <source>Time Left:</source>
        <translation>Zbývá:</translation>
    </message>
    <message>
        <source>Time left, click to see delete old sessions dialog</source>
        <translation>Zbývající čas, kliknutím otevřete dialog pro mazání starých jednání</translation>
    </message>
    <message>
        <source>Remaining Time</source>
        <translation>Zbývající čas</translation>
    </message>
    <message>
        <source>Track Time</source>
        <translation>Čas stopy</translation>
    </message>
    <message>
        <source>Vyvolani</source>
        <translation>Vyvolání</translation>
    </message>
    <message>
        <source>JSOutput</source>
        <translation>Výstup do sálu</translation>
    </message>
    <message>
        <source>Headphones</source>
        <translation>Sluchátka</translation>
    </message>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Dictate Started</source>
        <translation>Diktát zahájen</translation>
    </message>
    <message>
        <source>Dictate Stopped</source>
        <translation>Diktát ukončen</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanál</translation>
    </message>
    <message>
        <source>Court</source>
        <translation>Soud</translation>
    </message>
    <message>
        <source>Rostrum</source>
        <translation>Řečniště</translation>
    </message>
    <message>
        <source>Indicment</source>
        <translation>Obžaloba</translation>
    </message>
    <message>
        <source>Defense</source>
        <translation>Obhajoba</translation>
    </message>
    <message>
        <source>Output to room</source>
        <translation>Výstup do sálu</translation>
    </message>
    <message>
        <source>Judge</source>
        <translation>Soudce</translation>
    </message>
    <message>
        <source>Speaker place</source>
        <translation>Řečník</translation>
    </message>
    <message>
        <source>Indictment</source>
        <translation>Obžaloba</translation>
    </message>
    <message>
        <source>Defence</source>
        <translation>Obhajoba</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMarkersControlWdg</name>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>Track Time</source>
        <translation>Čas stopy</translation>
    </message>
    <message>
        <source>Marker Name</source>
        <translation>Název značky</translation>
    </message>
    <message>
        <source>Are you sure to remove Marker </source>
        <translation>Opravdu odstranit značku </translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation>Vložit značku</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>Edit Marker Name</source>
        <translation>Upravit název značky</translation>
    </message>
    <message>
        <source>F2</source>
        <translation>F2</translation>
    </message>
    <message>
        <source>Delete Marker</source>
        <translation>Smazat značku</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Set as dictation start</source>
        <translation>Nastavit jako začátek diktátu</translation>
    </message>
    <message>
        <source>Set as dictation end</source>
        <translation>Nastavit jako konec diktátu</translation>
    </message>
    <message>
        <source>Insert Dictation Start Marker</source>
        <translation>Vložit značku začátku diktátu</translation>
    </message>
    <message>
        <source>Insert Dictation End Marker</source>
        <translation>Vložit značku konce diktátu</translation>
    </message>
    <message>
        <source>Move to Previous Marker</source>
        <translation>Přejít na předchozí značku</translation>
    </message>
    <message>
        <source>Move to Next Marker</source>
        <translation>Přejít na další značku</translation>
    </message>
</context>
<context>
    <name>markersControlWdg</name>
    <message>
        <source>Form</source>
        <translation>Formulář</translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation>Vložit značku</translation>
    </message>
    <message>
        <source>Move to Previous Marker</source>
        <translation>Přejít na předchozí značku</translation>
    </message>
    <message>
        <source>Move to Next Marker</source>
        <translation>Přejít na další značku</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMarkerEditDlg</name>
    <message>
        <source>Time you have entered exceeds the track length, please enter a correct time.</source>
        <translation>Zadaný čas přesahuje délku stopy, zadejte prosím správný čas.</translation>
    </message>
</context>
<context>
    <name>markerEditDlg</name>
    <message>
        <source>New Marker</source>
        <translation>Nová značka</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Název:</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Pozice:</translation>
    </message>
    <message>
        <source>Name as dication mark:</source>
        <translation>Pojmenovat jako značku diktátu:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Začátek</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Konec</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraTrackControlWdg</name>
    <message>
        <source>S1</source>
        <translation>S1</translation>
    </message>
    <message>
        <source>S2</source>
        <translation>S2</translation>
    </message>
    <message>
        <source>S3</source>
        <translation>S3</translation>
    </message>
    <message>
        <source>S4</source>
        <translation>S4</translation>
    </message>
    <message>
        <source>Adjust Channel Volume: </source>
        <translation>Nastavit hlasitost kanálu: </translation>
    </message>
</context>
<context>
    <name>trackControlWidget</name>
    <message>
        <source>Form</source>
        <translation>Formulář</translation>
    </message>
    <message>
        <source>Mute Channel</source>
        <translation>Ztlumit kanál</translation>
    </message>
    <message>
        <source>AM</source>
        <translation>AM</translation>
    </message>
    <message>
        <source>Solo Channel - Mute Others</source>
        <translation>Sólo kanálu - ztlumit ostatní</translation>
    </message>
    <message>
        <source>Open Track Edit Dialog</source>
        <translation>Otevřít úpravy stopy</translation>
    </message>
    <message>
        <source>Adjust Channel Volume</source>
        <translation>Nastavit hlasitost kanálu</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraTrackEditDlg</name>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: </source>
        <translation>Zadaný název nesmí obsahovat žádný z následujících znaků: </translation>
    </message>
</context>
<context>
    <name>trackEditDlg</name>
    <message>
        <source>Edit Track</source>
        <translation>Upravit stopu</translation>
    </message>
    <message>
        <source>Input Channel:</source>
        <translation>Vstupní kanál:</translation>
    </message>
    <message>
        <source>Low-Mid</source>
        <translation>Nízké střední</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Nízké</translation>
    </message>
    <message>
        <source>High-Mid</source>
        <translation>Vysoké střední</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Vysoké</translation>
    </message>
    <message>
        <source>15 dB</source>
        <translation>15 dB</translation>
    </message>
    <message>
        <source>Predefined Channel Names:</source>
        <translation>Předdefinované názvy kanálů:</translation>
    </message>
    <message>
        <source>Channel Name:</source>
        <translation>Název kanálu:</translation>
    </message>
    <message>
        <source>Channel Color:</source>
        <translation>Barva kanálu:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>PrefsDlg</name>
    <message>
        <source>Preferences</source>
        <translation>Předvolby</translation>
    </message>
    <message>
        <source>Tab 1</source>
        <translation>Karta 1</translation>
    </message>
    <message>
        <source>Tab 2</source>
        <translation>Karta 2</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
</context>
<context>
    <name>CVTXPrefsDlg</name>
    <message>
        <source>Audio</source>
        <translation>Zvuk</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Síť</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Automatický přepis Beey</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Obecné</translation>
    </message>
</context>
<context>
    <name>AudioPrefsDlg</name>
    <message>
        <source>Audio</source>
        <translation>Zvuk</translation>
    </message>
    <message>
        <source>ASIO Driver</source>
        <translation>Ovladač ASIO</translation>
    </message>
    <message>
        <source>Audio Device:</source>
        <translation>Zvukové zařízení:</translation>
    </message>
    <message>
        <source>Control Panel</source>
        <translation>Ovládací panel</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Vzorkovací frekvence:</translation>
    </message>
    <message>
        <source>Buffer Size:</source>
        <translation>Velikost bufferu:</translation>
    </message>
    <message>
        <source>Input Channels:</source>
        <translation>Vstupní kanály:</translation>
    </message>
    <message>
        <source>Output Channels:</source>
        <translation>Výstupní kanály:</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Audio Outputs</source>
        <translation>Zvukové výstupy</translation>
    </message>
    <message>
        <source>First Input Channel:</source>
        <translation>První vstupní kanál:</translation>
    </message>
    <message>
        <source>Output to court room:</source>
        <translation>Výstup do soudní síně:</translation>
    </message>
    <message>
        <source>Duplicit output:</source>
        <translation>Duplicitní výstup:</translation>
    </message>
    <message>
        <source>Sound Signals</source>
        <translation>Zvuková znamení</translation>
    </message>
    <message>
        <source>Macros signals</source>
        <translation>Znamení maker</translation>
    </message>
    <message>
        <source>Dictation ON:</source>
        <translation>Diktát zapnut:</translation>
    </message>
    <message>
        <source>Dictation OFF:</source>
        <translation>Diktát vypnut:</translation>
    </message>
    <message>
        <source>Call Witness:</source>
        <translation>Volání svědka:</translation>
    </message>
    <message>
        <source>Errors Signals</source>
        <translation>Znamení chyb</translation>
    </message>
    <message>
        <source>KALX connection:</source>
        <translation>Spojení s KALX:</translation>
    </message>
    <message>
        <source>No Signal in channels:</source>
        <translation>Bez signálu v kanálech:</translation>
    </message>
    <message>
        <source>Backup recorder problems:</source>
        <translation>Problémy záložního rekordéru:</translation>
    </message>
</context>
<context>
    <name>CVTXAudioPrefsDlg</name>
    <message>
        <source>Samples</source>
        <translation>vzorků</translation>
    </message>
    <message>
        <source>Output to Court Room</source>
        <translation>Výstup do soudní síně</translation>
    </message>
    <message>
        <source>Main Output channel</source>
        <translation>Hlavní výstupní kanál</translation>
    </message>
    <message>
        <source>Duplicate Output channel</source>
        <translation>Duplicitní výstupní kanál</translation>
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
        <translation>Ovládání USB pedálem</translation>
    </message>
    <message>
        <source>Enable USB control</source>
        <translation>Povolit ovládání přes USB</translation>
    </message>
    <message>
        <source>PlayOnHold mode</source>
        <translation>Režim přehrávání při držení</translation>
    </message>
    <message>
        <source>Left pedal</source>
        <translation>Levý pedál</translation>
    </message>
    <message>
        <source>Right pedal</source>
        <translation>Pravý pedál</translation>
    </message>
    <message>
        <source>Middle pedal</source>
        <translation>Prostřední pedál</translation>
    </message>
    <message>
        <source>Searching for devices...</source>
        <translation>Hledám zařízení...</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Klávesnice</translation>
    </message>
    <message>
        <source>Listen to Fx transport control hotkeys even when the application doesn&apos;t have focus</source>
        <translation>Reagovat na klávesy Fx pro ovládání přehrávání i mimo aktivní okno aplikace</translation>
    </message>
    <message>
        <source>Custom Fx keys mapping</source>
        <translation>Vlastní mapování kláves Fx</translation>
    </message>
    <message>
        <source>The custom mapping is read from FxMapping.plist in the profile folder.</source>
        <translation>Vlastní mapování se čte ze souboru FxMapping.plist ve složce profilů.</translation>
    </message>
    <message>
        <source>Advanced playing and recording functions</source>
        <translation>Pokročilé funkce přehrávání a nahrávání</translation>
    </message>
    <message>
        <source>Player start time offset:</source>
        <translation>Posun začátku přehrávání:</translation>
    </message>
    <message>
        <source>seconds. (0 s for off)</source>
        <translation>sekund. (0 s vypnuto)</translation>
    </message>
    <message>
        <source>Pause while playing steps back: </source>
        <translation>Pauza při přehrávání vrátí o: </translation>
    </message>
    <message>
        <source>seconds back. (0 s for off)</source>
        <translation>sekund zpět. (0 s vypnuto)</translation>
    </message>
    <message>
        <source>Do not request confirmation when trying to open another session</source>
        <translation>Nežádat potvrzení při otevírání jiného jednání</translation>
    </message>
    <message>
        <source>Show settings for function play only dictate parts</source>
        <translation>Zobrazit nastavení funkce přehrávání jen diktovaných částí</translation>
    </message>
    <message>
        <source>Switch prev and next marker jump from panel to insert dictation macros</source>
        <translation>Přepnout skok na předchozí a další značku z panelu na vkládání maker diktátu</translation>
    </message>
</context>
<context>
    <name>CVTXUSBPrefsDlg</name>
    <message>
        <source>Play / Pause</source>
        <translation>Přehrát / Pauza</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vpřed</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Zpět</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Žádná</translation>
    </message>
    <message>
        <source>Staus: OK</source>
        <translation>Stav: OK</translation>
    </message>
    <message>
        <source>Staus: Invalid Map</source>
        <translation>Stav: Neplatná mapa</translation>
    </message>
    <message>
        <source>Left pedal</source>
        <translation>Levý pedál</translation>
    </message>
    <message>
        <source>Right pedal</source>
        <translation>Pravý pedál</translation>
    </message>
    <message>
        <source>Middle pedal</source>
        <translation>Prostřední pedál</translation>
    </message>
    <message>
        <source>Can not write or modify key map file!</source>
        <translation>Soubor mapy kláves nelze zapsat ani změnit!</translation>
    </message>
    <message>
        <source>Please check users privileges to write files in this folder:</source>
        <translation>Zkontrolujte prosím oprávnění uživatele k zápisu souborů do této složky:</translation>
    </message>
</context>
<context>
    <name>startDlg</name>
    <message>
        <source>Quick Start</source>
        <translation>Rychlý start</translation>
    </message>
    <message>
        <source>Create new Session</source>
        <translation>Vytvořit nové jednání</translation>
    </message>
    <message>
        <source>Open existing Session</source>
        <translation>Otevřít existující jednání</translation>
    </message>
    <message>
        <source>Select working directory...</source>
        <translation>Vybrat pracovní složku...</translation>
    </message>
    <message>
        <source>Show this Dialog on Startup</source>
        <translation>Zobrazit tento dialog při spuštění</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Otevřít složku</translation>
    </message>
</context>
<context>
    <name>sessionPropertiesDlg</name>
    <message>
        <source>Session Properties</source>
        <translation>Vlastnosti jednání</translation>
    </message>
    <message>
        <source>Session Name:</source>
        <translation>Název jednání:</translation>
    </message>
    <message>
        <source>Court ID:</source>
        <translation>ID soudu:</translation>
    </message>
    <message>
        <source>CourtNumber:</source>
        <translation>Číslo senátu:</translation>
    </message>
    <message>
        <source>Rejstrik:</source>
        <translation>Rejstřík:</translation>
    </message>
    <message>
        <source>BezneCislo:</source>
        <translation>Běžné číslo:</translation>
    </message>
    <message>
        <source>Rok:</source>
        <translation>Rok:</translation>
    </message>
    <message>
        <source>Upresneni:</source>
        <translation>Upřesnění:</translation>
    </message>
    <message>
        <source>Room:</source>
        <translation>Jednací síň:</translation>
    </message>
    <message>
        <source>Author:</source>
        <translation>Autor:</translation>
    </message>
    <message>
        <source>Created:</source>
        <translation>Vytvořeno:</translation>
    </message>
    <message>
        <source>Beey transcription enabled:</source>
        <translation>Přepis Beey zapnut:</translation>
    </message>
    <message>
        <source>Shared to Beey user:</source>
        <translation>Sdíleno uživateli Beey:</translation>
    </message>
    <message>
        <source>Beey project id(s):</source>
        <translation>ID projektů Beey:</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ano</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Ne</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Název</translation>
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
        <translation>Smazání starých relací</translation>
    </message>
    <message>
        <source>Session name</source>
        <translation>Název jednání</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Vytvořeno</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Velikost</translation>
    </message>
    <message>
        <source>Export Result</source>
        <translation>Výsledek exportu</translation>
    </message>
    <message>
        <source>Delete it</source>
        <translation>Smazat</translation>
    </message>
    <message>
        <source>Deleting selected sessions will make space for: </source>
        <translation>Smazáním vybraných jednání se uvolní místo pro: </translation>
    </message>
    <message>
        <source>appr. %1 h %2 min of recordings).</source>
        <translation>přibl. %1 h %2 min záznamu).</translation>
    </message>
    <message>
        <source>No session selected to be deleted. Would you like to continue?</source>
        <translation>Není vybráno žádné jednání ke smazání. Chcete pokračovat?</translation>
    </message>
    <message>
        <source>Do you really want to delete selected sessions?</source>
        <translation>Opravdu chcete smazat vybraná jednání?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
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
        <translation>Soubor jednání je prázdný.</translation>
    </message>
    <message>
        <source>The session file is cut short.</source>
        <translation>Soubor jednání je zkrácený.</translation>
    </message>
    <message>
        <source>The session file is not a session file (damaged or overwritten).</source>
        <translation>Soubor jednání není souborem jednání (je poškozený nebo přepsaný).</translation>
    </message>
    <message>
        <source>The session file holds values that cannot be read.</source>
        <translation>Soubor jednání obsahuje hodnoty, které nelze přečíst.</translation>
    </message>
    <message>
        <source>The session file is not a regular file.</source>
        <translation>Soubor jednání není běžný soubor.</translation>
    </message>
    <message>
        <source>The session file is too large to be a session file.</source>
        <translation>Soubor jednání je příliš velký na soubor jednání.</translation>
    </message>
    <message>
        <source>The session file cannot be read.</source>
        <translation>Soubor jednání nelze přečíst.</translation>
    </message>
    <message>
        <source>The session %1 cannot be opened.</source>
        <translation>Jednání %1 nelze otevřít.</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Otevřít jednání</translation>
    </message>
    <message>
        <source>Sessions in folder:</source>
        <translation>Jednání ve složce:</translation>
    </message>
    <message>
        <source>Cancel scanning</source>
        <translation>Zrušit prohledávání</translation>
    </message>
    <message>
        <source>Updating list...</source>
        <translation>Aktualizace seznamu...</translation>
    </message>
    <message>
        <source>Cancelling scan...</source>
        <translation>Rušení prohledávání...</translation>
    </message>
    <message>
        <source>Open from location...</source>
        <translation>Otevřít z umístění...</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>Pokročilá nastavení</translation>
    </message>
    <message>
        <source>Do not look for new sessions when folder changes</source>
        <translation>Při změně složky nehledat nová jednání</translation>
    </message>
    <message>
        <source>Do not look for primary recordings</source>
        <translation>Nehledat primární nahrávky</translation>
    </message>
    <message>
        <source>Look for new sessions in current folder</source>
        <translation>Hledat nová jednání v aktuální složce</translation>
    </message>
    <message>
        <source>Searching</source>
        <translation>Hledání</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Hledat</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtr</translation>
    </message>
    <message>
        <source>Normal sessions</source>
        <translation>Běžná jednání</translation>
    </message>
    <message>
        <source>Exported sessions</source>
        <translation>Exportovaná jednání</translation>
    </message>
    <message>
        <source>Include sessions in subdirectories</source>
        <translation>Zahrnout jednání v podsložkách</translation>
    </message>
    <message>
        <source>Show only sessions newer then %1 days</source>
        <translation>Zobrazit jen jednání novější než %1 dní</translation>
    </message>
    <message>
        <source>Session name</source>
        <translation>Název jednání</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Vytvořeno</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Délka</translation>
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
        <translation>Nové jednání</translation>
    </message>
    <message>
        <source>Some entries are not set correctly! Those are marked with red border...</source>
        <translation>Některé údaje nejsou vyplněny správně! Jsou označeny červeným rámečkem...</translation>
    </message>
    <message>
        <source>Some special characters have been replaced...</source>
        <translation>Některé zvláštní znaky byly nahrazeny...</translation>
    </message>
    <message>
        <source>Transcription user identification is not set. Do you really want to continue?</source>
        <translation>Identifikace uživatele přepisu není nastavena. Opravdu chcete pokračovat?</translation>
    </message>
    <message>
        <source>Taken from Preferences</source>
        <translation>Převzato z nastavení</translation>
    </message>
    <message>
        <source>Recordings settings</source>
        <translation>Nastavení záznamu</translation>
    </message>
    <message>
        <source>Multitrack recording</source>
        <translation>Vícestopý záznam</translation>
    </message>
    <message>
        <source>Disable unused mikes</source>
        <translation>Vypnout nepoužité mikrofony</translation>
    </message>
    <message>
        <source>Secret Witness</source>
        <translation>Utajený svědek</translation>
    </message>
    <message>
        <source>Activate SW</source>
        <translation>Zapnout utajeného svědka</translation>
    </message>
    <message>
        <source>Voice modulation</source>
        <translation>Modulace hlasu</translation>
    </message>
    <message>
        <source>Set Session Name</source>
        <translation>Zadejte název jednání</translation>
    </message>
    <message>
        <source>Court ID</source>
        <translation>Soud</translation>
    </message>
    <message>
        <source>Court identification from preferences</source>
        <translation>Označení soudu z nastavení</translation>
    </message>
    <message>
        <source>CisloSenatu</source>
        <translation>Číslo senátu</translation>
    </message>
    <message>
        <source>Court number</source>
        <translation>Číslo senátu</translation>
    </message>
    <message>
        <source>Rejstrik</source>
        <translation>Rejstřík</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Rejstřík</translation>
    </message>
    <message>
        <source>Bezne cislo veci</source>
        <translation>Běžné číslo věci</translation>
    </message>
    <message>
        <source>common number</source>
        <translation>Běžné číslo věci</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Rok</translation>
    </message>
    <message>
        <source>Year (between 1800 and 2200)</source>
        <translation>Rok (1800 až 2200)</translation>
    </message>
    <message>
        <source>Optional text</source>
        <translation>Upřesnění</translation>
    </message>
    <message>
        <source>Optional, max 10 chars</source>
        <translation>Nepovinné, nejvýše 10 znaků</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Author name, max 60 chars</source>
        <translation>Jméno autora, nejvýše 60 znaků</translation>
    </message>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Automatický přepis Beey</translation>
    </message>
    <message>
        <source>Enable automatic transcription</source>
        <translation>Zapnout automatický přepis</translation>
    </message>
    <message>
        <source>User identification:</source>
        <translation>Identifikace uživatele:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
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
        <translation>Obecné</translation>
    </message>
    <message>
        <source>User Profiles Directory</source>
        <translation>Složka uživatelských profilů</translation>
    </message>
    <message>
        <source>Working Directory</source>
        <translation>Pracovní složka</translation>
    </message>
    <message>
        <source>Imports Directory</source>
        <translation>Složka importů</translation>
    </message>
    <message>
        <source>Autostart import</source>
        <translation>Automaticky spustit import</translation>
    </message>
    <message>
        <source>Password Protection of Preferences</source>
        <translation>Ochrana nastavení heslem</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>Nastavit heslo</translation>
    </message>
    <message>
        <source>Log Settings</source>
        <translation>Nastavení logů</translation>
    </message>
    <message>
        <source>Log Level:</source>
        <translation>Úroveň logování:</translation>
    </message>
    <message>
        <source>Logs Folder:</source>
        <translation>Složka logů:</translation>
    </message>
    <message>
        <source>Auto delete logs older then</source>
        <translation>Automaticky mazat logy starší než</translation>
    </message>
    <message>
        <source>months.</source>
        <translation>měsíců.</translation>
    </message>
    <message>
        <source>Create Hash For Main Record Audio File</source>
        <translation>Vytvořit hash hlavního zvukového souboru záznamu</translation>
    </message>
    <message>
        <source>Avoid PC sleep or lock while the app is running</source>
        <translation>Zabránit uspání nebo zamčení PC, dokud aplikace běží</translation>
    </message>
    <message>
        <source>Automatic markers insert settings</source>
        <translation>Nastavení automatického vkládání značek</translation>
    </message>
    <message>
        <source>Auto insert mark on record start/end</source>
        <translation>Automaticky vložit značku při startu/konci nahrávání</translation>
    </message>
    <message>
        <source>Auto insert mark on Dictate macro change</source>
        <translation>Automaticky vložit značku při změně makra Diktát</translation>
    </message>
    <message>
        <source>Creating new session</source>
        <translation>Vytváření nového sezení</translation>
    </message>
    <message>
        <source>Enable customization of session author name in new session dialog</source>
        <translation>Povolit úpravu jména autora v dialogu nového sezení</translation>
    </message>
    <message>
        <source>Auto run mictest when new session is opened and log it</source>
        <translation>Automaticky spustit test mikrofonů při otevření nového sezení a zalogovat jej</translation>
    </message>
    <message>
        <source>Use external file with mobile mikes definition to detect them and reduce result error</source>
        <translation>Použít externí soubor s definicí mobilních mikrofonů k jejich rozpoznání a snížení chyb výsledku</translation>
    </message>
    <message>
        <source>A file called MicTestNoErr.txt in Preferences folder can be used to define names for mikes to be considered as external/mobile. These mikes can fail in test as they do not have to be always connected.</source>
        <translation>Soubor MicTestNoErr.txt ve složce nastavení může určit názvy mikrofonů, které se považují za externí/mobilní. Tyto mikrofony smí v testu selhat, protože nemusí být vždy připojeny.</translation>
    </message>
    <message>
        <source>Room Name:</source>
        <translation>Název místnosti:</translation>
    </message>
    <message>
        <source>Court ID:</source>
        <translation>ID soudu:</translation>
    </message>
    <message>
        <source>Advanced settings for new session dialog:</source>
        <translation>Rozšířené nastavení dialogu nového sezení:</translation>
    </message>
    <message>
        <source>MultiTrack Recording</source>
        <translation>Vícestopé nahrávání</translation>
    </message>
    <message>
        <source>Small Court Hearing</source>
        <translation>Malé jednání</translation>
    </message>
    <message>
        <source>Secret Witness</source>
        <translation>Utajený svědek</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Povoleno</translation>
    </message>
    <message>
        <source>Modulated</source>
        <translation>Modulovaný</translation>
    </message>
    <message>
        <source>Predefined Channel Names And Colors</source>
        <translation>Předdefinované názvy a barvy kanálů</translation>
    </message>
    <message>
        <source>Input Channels</source>
        <translation>Vstupní kanály</translation>
    </message>
    <message>
        <source>Export Channels</source>
        <translation>Exportní kanály</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Přidat</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Odebrat</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Přejmenovat</translation>
    </message>
    <message>
        <source>Set Color</source>
        <translation>Nastavit barvu</translation>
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
        <translation>Vypnuto</translation>
    </message>
    <message>
        <source>Level 1</source>
        <translation>Úroveň 1</translation>
    </message>
    <message>
        <source>Level 2</source>
        <translation>Úroveň 2</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>Název kanálu</translation>
    </message>
    <message>
        <source>Please enter channel name.</source>
        <translation>Zadejte prosím název kanálu.</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Přidat</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Odebrat</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Přejmenovat</translation>
    </message>
    <message>
        <source>Change Color</source>
        <translation>Změnit barvu</translation>
    </message>
    <message>
        <source>Set New Password</source>
        <translation>Nastavit nové heslo</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nové heslo:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Potvrzení hesla:</translation>
    </message>
    <message>
        <source>The passwords do not match. The password was not changed.</source>
        <translation>Hesla se neshodují. Heslo nebylo změněno.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Vybrat složku</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Otevřít složku</translation>
    </message>
    <message>
        <source>Profile Folder Change</source>
        <translation>Změna složky profilů</translation>
    </message>
    <message>
        <source>This change will take effect after you restart the application. Do you want to continue?</source>
        <translation>Tato změna se projeví po restartu aplikace. Chcete pokračovat?</translation>
    </message>
    <message>
        <source>The user profiles folder could not be written to %1.</source>
        <translation>Složku uživatelských profilů se nepodařilo zapsat do %1.</translation>
    </message>
    <message>
        <source>Export and Transfer</source>
        <translation>Export a přenos</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Zobrazení</translation>
    </message>
</context>
<context>
    <name>ViewPrefsDlg</name>
    <message>
        <source>View</source>
        <translation>Zobrazení</translation>
    </message>
    <message>
        <source>User Interface</source>
        <translation>Uživatelské rozhraní</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Jazyk:</translation>
    </message>
    <message>
        <source>Show Quick Start Dialog at Startup</source>
        <translation>Při spuštění zobrazit dialog rychlého startu</translation>
    </message>
    <message>
        <source>Show in Mini View after Startup</source>
        <translation>Po spuštění zobrazit mini pohled</translation>
    </message>
    <message>
        <source>Windows always on top for views: </source>
        <translation>Okna vždy navrchu pro pohledy: </translation>
    </message>
    <message>
        <source>Mini View</source>
        <translation>Mini pohled</translation>
    </message>
    <message>
        <source>Full View</source>
        <translation>Plný pohled</translation>
    </message>
    <message>
        <source>Number of days in sessions filter:</source>
        <translation>Počet dní ve filtru relací:</translation>
    </message>
    <message>
        <source>Disk Space Warning and Auto Delete Old Sessions</source>
        <translation>Varování o místě na disku a automatické mazání starých relací</translation>
    </message>
    <message>
        <source>If there is less disk space then for</source>
        <translation>Pokud je na disku méně místa než pro</translation>
    </message>
    <message>
        <source>hours of recordings</source>
        <translation>hodin záznamu</translation>
    </message>
    <message>
        <source>Make disk space at least for</source>
        <translation>Uvolnit místo alespoň pro</translation>
    </message>
    <message>
        <source>hours of recordings.</source>
        <translation>hodin záznamu.</translation>
    </message>
    <message>
        <source>Auto delete description</source>
        <translation>Staré relace se mažou od nejstarších, dokud není na disku požadované místo.</translation>
    </message>
    <message>
        <source>Display warning and delete old sessions dialog automatically</source>
        <translation>Automaticky zobrazit varování a dialog mazání starých relací</translation>
    </message>
    <message>
        <source>Auto stop recording if disk space is critically low</source>
        <translation>Automaticky zastavit záznam při kriticky malém místě na disku</translation>
    </message>
    <message>
        <source>Missing Signal Settings</source>
        <translation>Nastavení chybějícího signálu</translation>
    </message>
    <message>
        <source>Signal Level Below:</source>
        <translation>Úroveň signálu pod:</translation>
    </message>
    <message>
        <source>dB longing for:</source>
        <translation>dB po dobu:</translation>
    </message>
    <message>
        <source>(mm::ss)</source>
        <translation>(mm::ss)</translation>
    </message>
    <message>
        <source>Show error dialog</source>
        <translation>Zobrazit chybový dialog</translation>
    </message>
    <message>
        <source>Web Browser Path</source>
        <translation>Cesta k webovému prohlížeči</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Browser binary not found!!</source>
        <translation>Program prohlížeče nebyl nalezen!!</translation>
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
        <translation>Angličtina</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>Čeština</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polština</translation>
    </message>
    <message>
        <source>Language settings changed</source>
        <translation>Nastavení jazyka změněno</translation>
    </message>
    <message>
        <source>Application restart is require for changes to take effect.</source>
        <translation>Změny se projeví po restartu aplikace.</translation>
    </message>
    <message>
        <source>Set Browser Binary</source>
        <translation>Nastavit program prohlížeče</translation>
    </message>
</context>
<context>
    <name>ExportPrefsDlg</name>
    <message>
        <source>Export and Transfer</source>
        <translation>Export a přenos</translation>
    </message>
    <message>
        <source>Folders Setings</source>
        <translation>Nastavení složek</translation>
    </message>
    <message>
        <source>Local Folder:</source>
        <translation>Místní složka:</translation>
    </message>
    <message>
        <source>Network Folder:</source>
        <translation>Síťová složka:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Export quality settings</source>
        <translation>Nastavení kvality exportu</translation>
    </message>
    <message>
        <source>Output Audio Format:</source>
        <translation>Výstupní formát zvuku:</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Vzorkovací frekvence:</translation>
    </message>
    <message>
        <source>Export Quality:</source>
        <translation>Kvalita exportu:</translation>
    </message>
    <message>
        <source>Bit Depth:</source>
        <translation>Bitová hloubka:</translation>
    </message>
    <message>
        <source>Stereo Export Settings</source>
        <translation>Nastavení stereo exportu</translation>
    </message>
    <message>
        <source>Transfer Exported Files:</source>
        <translation>Přenos exportovaných souborů:</translation>
    </message>
    <message>
        <source>To Local Folder</source>
        <translation>Do místní složky</translation>
    </message>
    <message>
        <source>To Network Folder</source>
        <translation>Do síťové složky</translation>
    </message>
    <message>
        <source>Create ISO file</source>
        <translation>Vytvořit soubor ISO</translation>
    </message>
    <message>
        <source>a</source>
        <translation>a</translation>
    </message>
    <message>
        <source>Burn to CD/DVD</source>
        <translation>Vypálit na CD/DVD</translation>
    </message>
    <message>
        <source>Advanced:</source>
        <translation>Pokročilé:</translation>
    </message>
    <message>
        <source>Create Hash File</source>
        <translation>Vytvořit soubor s hashem</translation>
    </message>
    <message>
        <source>Copy Markers File</source>
        <translation>Kopírovat soubor značek</translation>
    </message>
    <message>
        <source>Avoid ID3 tags (compatibility with old transcription SW)</source>
        <translation>Bez ID3 tagů (kompatibilita se starým přepisovým SW)</translation>
    </message>
    <message>
        <source>4 Tracks Export</source>
        <translation>Export 4 stop</translation>
    </message>
    <message>
        <source>Create Hash Files</source>
        <translation>Vytvořit soubory s hashem</translation>
    </message>
    <message>
        <source>Default Export Settings</source>
        <translation>Výchozí nastavení exportu</translation>
    </message>
    <message>
        <source>Auto export session on close</source>
        <translation>Automaticky exportovat relaci při zavření</translation>
    </message>
    <message>
        <source>Set Export Levels and Routings Settings</source>
        <translation>Nastavit úrovně a směrování exportu</translation>
    </message>
    <message>
        <source>Transport Live Mode</source>
        <translation>Živý režim transportu</translation>
    </message>
    <message>
        <source>Time Range Settings</source>
        <translation>Nastavení časového rozsahu</translation>
    </message>
    <message>
        <source>Adjust Export Levels and Routings Settings</source>
        <translation>Upravit úrovně a směrování exportu</translation>
    </message>
    <message>
        <source>Force new audiorender</source>
        <translation>Vynutit nové vykreslení zvuku</translation>
    </message>
    <message>
        <source>* Audio render will be processed again if you change quality settings or routings and levels for mixdown.</source>
        <translation>* Zvuk bude znovu vykreslen, pokud změníte nastavení kvality nebo směrování a úrovně pro mixáž.</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>Pokročilá nastavení</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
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
        <translation>Mp3 zvuk (*.mp3)</translation>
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
        <translation>44,1 kHz</translation>
    </message>
    <message>
        <source>48 kHz</source>
        <translation>48 kHz</translation>
    </message>
    <message>
        <source>Show Dialog</source>
        <translation>Zobrazit dialog</translation>
    </message>
    <message>
        <source>Invalid Time Range</source>
        <translation>Neplatný časový rozsah</translation>
    </message>
    <message>
        <source>Selected time range is invalid. Please select at least 2 s range.</source>
        <translation>Zvolený časový rozsah je neplatný. Zvolte rozsah alespoň 2 s.</translation>
    </message>
    <message>
        <source>Start Time: </source>
        <translation>Začátek: </translation>
    </message>
    <message>
        <source>End Time: </source>
        <translation>Konec: </translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Vybrat složku</translation>
    </message>
</context>
<context>
    <name>exportLevelsDlg</name>
    <message>
        <source>Export Levels Settings Dialog</source>
        <translation>Nastavení úrovní exportu</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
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
        <translation>Formulář</translation>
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
        <translation>P</translation>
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
        <translation>Nastavit hlasitost kanálu: </translation>
    </message>
    <message>
        <source> Left</source>
        <translation> vlevo</translation>
    </message>
    <message>
        <source> Right</source>
        <translation> vpravo</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Střed</translation>
    </message>
    <message>
        <source>Adjust Channel Panorama: </source>
        <translation>Nastavit panoráma kanálu: </translation>
    </message>
</context>
<context>
    <name>DSSDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Import DSS (DS2) souboru</translation>
    </message>
    <message>
        <source>Audio properties:</source>
        <translation>Vlastnosti souboru:</translation>
    </message>
    <message>
        <source>Target folder:</source>
        <translation>Cílová složka:</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Jméno:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Heslo:</translation>
    </message>
    <message>
        <source>* File is encrypted. Plese enter the password.</source>
        <translation>* Soubor je chráněn heslem. Zadejte správné heslo k jeho rozšifrování.</translation>
    </message>
    <message>
        <source>Create description file with marks etc...</source>
        <translation>Vytvořit popisný soubor se značkami atp.</translation>
    </message>
    <message>
        <source>Start Conversion</source>
        <translation>Spustit konverzi</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>, No Marks in the file</source>
        <translation>, Soubor neobsahuje žádné značky</translation>
    </message>
    <message>
        <source>File contains %1 marks</source>
        <translation>Soubor obsahuje %1 značek</translation>
    </message>
    <message>
        <source>Select Target Directory</source>
        <translation>Zvolte cílovou složku</translation>
    </message>
    <message>
        <source>The file is encrypted. You should set the password...</source>
        <translation>Soubor je chráněn heslem. Zadejte heslo...</translation>
    </message>
    <message>
        <source>Invalid name!</source>
        <translation>Neplatný název souboru!</translation>
    </message>
    <message>
        <source>Invalid folder path!</source>
        <translation>Neplatná cílová složka!</translation>
    </message>
    <message>
        <source>Can not create target folder!</source>
        <translation>Nelze najít nebo vytvořit cílovou složku!</translation>
    </message>
    <message>
        <source>This file has already been imported. Do you want to open existing imported file or reconvert it?</source>
        <translation>Soubor se stejným názvem byl již v minulosti importován. Chcete otevřít stávající nebo jej nahradit nově importovaným?</translation>
    </message>
    <message>
        <source>Open Existing</source>
        <translation>Otevřít stávající</translation>
    </message>
    <message>
        <source>Reconvert</source>
        <translation>Nahradit</translation>
    </message>
    <message>
        <source>Import DSS/DS2 - existing file opened</source>
        <translation>Import DSS souboru - otevřen stávající soubor</translation>
    </message>
    <message>
        <source>Import DSS/DS2 file succeeded</source>
        <translation>Import DSS souboru proběhl úspěšně</translation>
    </message>
    <message>
        <source>Import process succeeded.</source>
        <translation>Import souboru proběhl úspěšně.</translation>
    </message>
    <message>
        <source>Import DSS/DS2 file failed</source>
        <translation>Import DSS souboru selhal</translation>
    </message>
    <message>
        <source>Importing DSS/DS2 file failed with error:</source>
        <translation>Import DSS souboru selhal s touto chybou:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
<context>
    <name>bancoraMainWnd</name>
    <message>
        <source>MainWindow</source>
        <translation>Hlavní okno</translation>
    </message>
    <message>
        <source>Switch to micro view</source>
        <translation>Přepnout na mikro pohled</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Jednání</translation>
    </message>
    <message>
        <source>Import/Open...</source>
        <translation>Importovat/Otevřít...</translation>
    </message>
    <message>
        <source>Recent Sessions</source>
        <translation>Poslední jednání</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Zobrazení</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>Transport</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Úpravy</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Možnosti</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Nápověda</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nové</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Otevřít</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Session Properties</source>
        <translation>Vlastnosti jednání</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Uložit</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Uložit jako...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>Ctrl+F4</source>
        <translation>Ctrl+F4</translation>
    </message>
    <message>
        <source>Export Audio</source>
        <translation>Exportovat zvuk</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Konec</translation>
    </message>
    <message>
        <source>Session or Export</source>
        <translation>Jednání nebo export</translation>
    </message>
    <message>
        <source>External Audio File</source>
        <translation>Externí zvukový soubor</translation>
    </message>
    <message>
        <source>DSS/DS2 File</source>
        <translation>Soubor DSS/DS2</translation>
    </message>
    <message>
        <source>Clear history</source>
        <translation>Vymazat historii</translation>
    </message>
    <message>
        <source>Show Quick Start Dialog at Startup</source>
        <translation>Při spuštění zobrazit dialog rychlého startu</translation>
    </message>
    <message>
        <source>Show in Mini View after Startup</source>
        <translation>Po spuštění zobrazit mini pohled</translation>
    </message>
    <message>
        <source>Mini View is Always On Top</source>
        <translation>Mini pohled vždy navrchu</translation>
    </message>
    <message>
        <source>Full View is Always On Top</source>
        <translation>Plný pohled vždy navrchu</translation>
    </message>
    <message>
        <source>Mini View</source>
        <translation>Mini pohled</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>Micro View</source>
        <translation>Mikro pohled</translation>
    </message>
    <message>
        <source>Ctrl+U</source>
        <translation>Ctrl+U</translation>
    </message>
    <message>
        <source>Delete old sessions dialog</source>
        <translation>Dialog mazání starých jednání</translation>
    </message>
    <message>
        <source>Show logs in external application</source>
        <translation>Zobrazit logy v externí aplikaci</translation>
    </message>
    <message>
        <source>Beey transcription window</source>
        <translation>Okno přepisu Beey</translation>
    </message>
    <message>
        <source>Beey Window is Always On Top</source>
        <translation>Okno Beey vždy navrchu</translation>
    </message>
    <message>
        <source>Start Playing</source>
        <translation>Spustit přehrávání</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Stop Playing</source>
        <translation>Zastavit přehrávání</translation>
    </message>
    <message>
        <source>F6</source>
        <translation>F6</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Přetočit zpět</translation>
    </message>
    <message>
        <source>F7</source>
        <translation>F7</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Přetočit vpřed</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>Previous Marker</source>
        <translation>Předchozí značka</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>Next Marker</source>
        <translation>Další značka</translation>
    </message>
    <message>
        <source>F11</source>
        <translation>F11</translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation>Vložit značku</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Účty</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Předvolby</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>Notavi User Manual</source>
        <translation>Uživatelská příručka Notavi</translation>
    </message>
    <message>
        <source>Video Manuals</source>
        <translation>Video návody</translation>
    </message>
    <message>
        <source>About Notavi</source>
        <translation>O aplikaci Notavi</translation>
    </message>
    <message>
        <source>Force Reconnect</source>
        <translation>Vynutit opětovné připojení</translation>
    </message>
    <message>
        <source>TestFnc1</source>
        <translation>TestFnc1</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normální</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Celá obrazovka</translation>
    </message>
    <message>
        <source>Lock Notes Editor</source>
        <translation>Zamknout editor poznámek</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Prepare for Recording</source>
        <translation>Připravit nahrávání</translation>
    </message>
    <message>
        <source>F4</source>
        <translation>F4</translation>
    </message>
    <message>
        <source>Pause Playing</source>
        <translation>Pozastavit přehrávání</translation>
    </message>
    <message>
        <source>Start Driver</source>
        <translation>Spustit ovladač</translation>
    </message>
    <message>
        <source>Stop Driver</source>
        <translation>Zastavit ovladač</translation>
    </message>
    <message>
        <source>Export Levels Dialog</source>
        <translation>Úrovně exportu</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>Spustit nahrávání</translation>
    </message>
    <message>
        <source>Pause Recording</source>
        <translation>Pozastavit nahrávání</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>Zastavit nahrávání</translation>
    </message>
    <message>
        <source>To Local Folder</source>
        <translation>Do místní složky</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraMainWnd</name>
    <message>
        <source>Checking...</source>
        <translation>Kontrola...</translation>
    </message>
    <message>
        <source>Checking audio stream</source>
        <translation>Kontrola zvukového streamu</translation>
    </message>
    <message>
        <source>Application Closed</source>
        <translation>Aplikace ukončena</translation>
    </message>
    <message>
        <source>Initializing Notavi KALX application...</source>
        <translation>Inicializace aplikace Notavi KALX...</translation>
    </message>
    <message>
        <source>Recording in progress. Are you sure to exit the application?</source>
        <translation>Probíhá nahrávání. Opravdu chcete aplikaci ukončit?</translation>
    </message>
    <message>
        <source>Playback in progress. Are you sure to exit the application?</source>
        <translation>Probíhá přehrávání. Opravdu chcete aplikaci ukončit?</translation>
    </message>
    <message>
        <source>Session is opened. Are you sure to exit the application?</source>
        <translation>Jednání je otevřené. Opravdu chcete aplikaci ukončit?</translation>
    </message>
    <message>
        <source>Windows Restart Blocked</source>
        <translation>Restart Windows zablokován</translation>
    </message>
    <message>
        <source>Windows Restart Blocked Failed</source>
        <translation>Zablokování restartu Windows selhalo</translation>
    </message>
    <message>
        <source>Interaction not allowed.</source>
        <translation>Interakce není povolena.</translation>
    </message>
    <message>
        <source>Audio stream is OK</source>
        <translation>Zvukový stream je v pořádku</translation>
    </message>
    <message>
        <source>Problems detected. Resetting audio stream...</source>
        <translation>Zjištěny problémy. Resetuji zvukový stream...</translation>
    </message>
    <message>
        <source>Stream OK</source>
        <translation>Stream OK</translation>
    </message>
    <message>
        <source>Restarting...</source>
        <translation>Restart...</translation>
    </message>
    <message>
        <source>Application Start</source>
        <translation>Spuštění aplikace</translation>
    </message>
    <message>
        <source>Session Name</source>
        <translation>Název jednání</translation>
    </message>
    <message>
        <source>New Session Created</source>
        <translation>Vytvořeno nové jednání</translation>
    </message>
    <message>
        <source>Opening session failed</source>
        <translation>Otevření jednání selhalo</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Otevření jednání</translation>
    </message>
    <message>
        <source>Recording in progress. Are you sure you want to close the session?</source>
        <translation>Probíhá nahrávání. Opravdu chcete jednání zavřít?</translation>
    </message>
    <message>
        <source>Playback in progress. Are you sure you want to close the session?</source>
        <translation>Probíhá přehrávání. Opravdu chcete jednání zavřít?</translation>
    </message>
    <message>
        <source>Close Session</source>
        <translation>Zavření jednání</translation>
    </message>
    <message>
        <source>Automatic export failed</source>
        <translation>Automatický export selhal</translation>
    </message>
    <message>
        <source>Recording in progress, cannot rename the session.</source>
        <translation>Probíhá nahrávání, jednání nelze přejmenovat.</translation>
    </message>
    <message>
        <source>Enter new session description</source>
        <translation>Zadejte nový popis jednání</translation>
    </message>
    <message>
        <source>No Session open. Please open or create a session from the Session Menu.</source>
        <translation>Není otevřeno žádné jednání. Otevřete nebo vytvořte jednání z nabídky Jednání.</translation>
    </message>
    <message>
        <source>%1 h %2 m left.</source>
        <translation>Zbývá %1 h %2 min.</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Přerušit</translation>
    </message>
    <message>
        <source>All success</source>
        <translation>Vše proběhlo úspěšně</translation>
    </message>
    <message>
        <source>All supported audio Files</source>
        <translation>Všechny podporované zvukové soubory</translation>
    </message>
    <message>
        <source>An error occurred during the export, cannot write to an export file!</source>
        <translation>Při exportu došlo k chybě, do souboru exportu nelze zapisovat!</translation>
    </message>
    <message>
        <source>An error occurred during the export, disc has been disconnected!</source>
        <translation>Při exportu došlo k chybě, disk byl odpojen!</translation>
    </message>
    <message>
        <source>An error occurred during the export, disc is full!</source>
        <translation>Při exportu došlo k chybě, disk je plný!</translation>
    </message>
    <message>
        <source>An error occurred during the recording, disc has been disconnected!</source>
        <translation>Při nahrávání došlo k chybě, disk byl odpojen!</translation>
    </message>
    <message>
        <source>An error occurred during the recording, disc is full!</source>
        <translation>Při nahrávání došlo k chybě, disk je plný!</translation>
    </message>
    <message>
        <source>An unspecified error occurred during the export!</source>
        <translation>Při exportu došlo k blíže neurčené chybě!</translation>
    </message>
    <message>
        <source>An unspecified error occurred during the recording!</source>
        <translation>Při nahrávání došlo k blíže neurčené chybě!</translation>
    </message>
    <message>
        <source>Audio File Opened</source>
        <translation>Otevřen zvukový soubor</translation>
    </message>
    <message>
        <source>Audio Stream connection lost! Check your connection to KALX.</source>
        <translation>Spojení zvukového streamu bylo ztraceno! Zkontrolujte připojení ke KALX.</translation>
    </message>
    <message>
        <source>BR</source>
        <translation>BR</translation>
    </message>
    <message>
        <source>BR reports error: E%1 - target folder is full.</source>
        <translation>Záložní rekordér hlásí chybu: E%1 - cílová složka je plná.</translation>
    </message>
    <message>
        <source>BR reports error: E1 - target folder not available.</source>
        <translation>Záložní rekordér hlásí chybu: E1 - cílová složka není dostupná.</translation>
    </message>
    <message>
        <source>BR state: recording</source>
        <translation>Stav záložního rekordéru: nahrává</translation>
    </message>
    <message>
        <source>BR state: stopped</source>
        <translation>Stav záložního rekordéru: zastaven</translation>
    </message>
    <message>
        <source>Backup recorder OK</source>
        <translation>Záložní rekordér v pořádku</translation>
    </message>
    <message>
        <source>Backup recorder is available but it is in error state.</source>
        <translation>Záložní rekordér je dostupný, ale je v chybovém stavu.</translation>
    </message>
    <message>
        <source>Backup recorder is not available!</source>
        <translation>Záložní rekordér není dostupný!</translation>
    </message>
    <message>
        <source>Beey problem - can not connect to project with response code </source>
        <translation>Problém Beey - nelze se připojit k projektu, kód odpovědi </translation>
    </message>
    <message>
        <source>Beey problem - can not create project with response code </source>
        <translation>Problém Beey - nelze vytvořit projekt, kód odpovědi </translation>
    </message>
    <message>
        <source>Beey problem - can not enque project for transcription with code </source>
        <translation>Problém Beey - projekt nelze zařadit k přepisu, kód </translation>
    </message>
    <message>
        <source>Beey problem - can not share the project to user with response code </source>
        <translation>Problém Beey - projekt nelze sdílet s uživatelem, kód odpovědi </translation>
    </message>
    <message>
        <source>Beey problem - reconnecting upload ws for project </source>
        <translation>Problém Beey - znovu se připojuje WS pro odesílání projektu </translation>
    </message>
    <message>
        <source>Cannot open exported session: </source>
        <translation>Nelze otevřít exportované jednání: </translation>
    </message>
    <message>
        <source>Cannot open selected file!</source>
        <translation>Vybraný soubor nelze otevřít!</translation>
    </message>
    <message>
        <source>Cannot open selected file: </source>
        <translation>Vybraný soubor nelze otevřít: </translation>
    </message>
    <message>
        <source>Cannot start the program: </source>
        <translation>Program nelze spustit: </translation>
    </message>
    <message>
        <source>Control connection to KALX lost! Check your connection to KALX.</source>
        <translation>Řídicí spojení s KALX bylo ztraceno! Zkontrolujte připojení ke KALX.</translation>
    </message>
    <message>
        <source>DSS/DS2 File</source>
        <translation>Soubor DSS/DS2</translation>
    </message>
    <message>
        <source>Delete old sessions - dialog on startup</source>
        <translation>Dialog mazání starých jednání - při spuštění</translation>
    </message>
    <message>
        <source>Delete old sessions - dialog opened manually</source>
        <translation>Dialog mazání starých jednání - otevřen ručně</translation>
    </message>
    <message>
        <source>Delete old sessions dialog accepted</source>
        <translation>Dialog mazání starých jednání potvrzen</translation>
    </message>
    <message>
        <source>Delete old sessions dialog rejected</source>
        <translation>Dialog mazání starých jednání zrušen</translation>
    </message>
    <message>
        <source>Deleting sessions...</source>
        <translation>Mazání jednání...</translation>
    </message>
    <message>
        <source>Entered password is not valid!</source>
        <translation>Zadané heslo není platné!</translation>
    </message>
    <message>
        <source>Export Successfully Finished</source>
        <translation>Export úspěšně dokončen</translation>
    </message>
    <message>
        <source>Export in progress, please wait.</source>
        <translation>Probíhá export, počkejte prosím.</translation>
    </message>
    <message>
        <source>Exported Session Opened</source>
        <translation>Otevřeno exportované jednání</translation>
    </message>
    <message>
        <source>Externally</source>
        <translation> (externě)</translation>
    </message>
    <message>
        <source>Failed for: </source>
        <translation>Selhalo pro: </translation>
    </message>
    <message>
        <source>Import DSS/DS2 file failed</source>
        <translation>Import DSS souboru selhal</translation>
    </message>
    <message>
        <source>Importing DSS/DS2 file failed with error:</source>
        <translation>Import DSS souboru selhal s touto chybou:</translation>
    </message>
    <message>
        <source>Invalid Password</source>
        <translation>Neplatné heslo</translation>
    </message>
    <message>
        <source>Markers could not be saved to the file: </source>
        <translation>Značky nelze uložit do souboru: </translation>
    </message>
    <message>
        <source>Mic Test Finished</source>
        <translation>Test mikrofonů dokončen</translation>
    </message>
    <message>
        <source>Mic Test Started</source>
        <translation>Test mikrofonů zahájen</translation>
    </message>
    <message>
        <source>Multichannel export</source>
        <translation>Vícekanálový export</translation>
    </message>
    <message>
        <source>No connection to KALX! Click the button to reconnect.</source>
        <translation>Žádné spojení s KALX! Klepnutím na tlačítko se znovu připojíte.</translation>
    </message>
    <message>
        <source>No signal in all tracks problem detected! Please check KALX status.</source>
        <translation>Zjištěn problém: ve všech stopách chybí signál! Zkontrolujte prosím stav KALX.</translation>
    </message>
    <message>
        <source>Open DSS/DS2 audio file...</source>
        <translation>Otevřít zvukový soubor DSS/DS2...</translation>
    </message>
    <message>
        <source>Open audio file...</source>
        <translation>Otevřít zvukový soubor...</translation>
    </message>
    <message>
        <source>Open/Import...</source>
        <translation>Otevřít/Importovat...</translation>
    </message>
    <message>
        <source>PC connected to KALX</source>
        <translation>PC je připojeno ke KALX</translation>
    </message>
    <message>
        <source>Playback in progress, cannot open Preferences.</source>
        <translation>Probíhá přehrávání, předvolby nelze otevřít.</translation>
    </message>
    <message>
        <source>Please Enter Your Password:</source>
        <translation>Zadejte své heslo:</translation>
    </message>
    <message>
        <source>Preferences Are Locked</source>
        <translation>Předvolby jsou zamčené</translation>
    </message>
    <message>
        <source>Preferences Fail to Open</source>
        <translation>Předvolby se nepodařilo otevřít</translation>
    </message>
    <message>
        <source>Preferences Opened</source>
        <translation>Předvolby otevřeny</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Reconnecting beey sockets</source>
        <translation>Znovu se připojují sokety Beey</translation>
    </message>
    <message>
        <source>Recording in progress, cannot open Preferences.</source>
        <translation>Probíhá nahrávání, předvolby nelze otevřít.</translation>
    </message>
    <message>
        <source>Recording in progress, cannot start export.</source>
        <translation>Probíhá nahrávání, export nelze spustit.</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>Server messages:</source>
        <translation>Zprávy serveru:</translation>
    </message>
    <message>
        <source>Session is opened. Are you sure to close it and open the new one?</source>
        <translation>Jednání je otevřené. Opravdu je chcete zavřít a otevřít nové?</translation>
    </message>
    <message>
        <source>Sessions and exports</source>
        <translation>Jednání a exporty</translation>
    </message>
    <message>
        <source>Switch to normal window</source>
        <translation>Přepnout na normální okno</translation>
    </message>
    <message>
        <source>Switch to small window</source>
        <translation>Přepnout na malé okno</translation>
    </message>
    <message>
        <source>There is no audio to export, the session audio file is empty.</source>
        <translation>Není co exportovat, zvukový soubor jednání je prázdný.</translation>
    </message>
    <message>
        <source>To Delete: </source>
        <translation>Ke smazání: </translation>
    </message>
    <message>
        <source>Unable to delete some of the sessions:</source>
        <translation>Některá jednání nelze smazat:</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Neznámá chyba</translation>
    </message>
    <message>
        <source>Upload socket to Beey is reconnecting...</source>
        <translation>Soket pro odesílání do Beey se znovu připojuje...</translation>
    </message>
</context>
<context>
    <name>delayedStartDlg</name>
    <message>
        <source>Delayed Start</source>
        <translation>Odložený start</translation>
    </message>
    <message>
        <source>Start Immediately</source>
        <translation>Spustit ihned</translation>
    </message>
</context>
<context>
    <name>CVTXDelayedStartDlg</name>
    <message numerus="yes">
        <source>Delayed start enabled. Application will start in %n seconds.</source>
        <translation>
            <numerusform>Odložený start je zapnutý. Aplikace se spustí za %n sekundu.</numerusform>
            <numerusform>Odložený start je zapnutý. Aplikace se spustí za %n sekundy.</numerusform>
            <numerusform>Odložený start je zapnutý. Aplikace se spustí za %n sekund.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Another instance of the </source>
        <translation>Jiná instance aplikace </translation>
    </message>
    <message>
        <source> application is already running!</source>
        <translation> již běží!</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraTrackScrollWdg</name>
    <message>
        <source>Set Track Speed: </source>
        <translation>Nastavit rychlost stopy: </translation>
    </message>
    <message>
        <source>Set Track Position: </source>
        <translation>Nastavit pozici stopy: </translation>
    </message>
</context>
<context>
    <name>trackScrollWdg</name>
    <message>
        <source>Form</source>
        <translation>Formulář</translation>
    </message>
    <message>
        <source>Set Track Position</source>
        <translation>Nastavit pozici stopy</translation>
    </message>
    <message>
        <source>Set Track Speed</source>
        <translation>Nastavit rychlost stopy</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraAppLoginDlg</name>
    <message>
        <source>Please enter account name.</source>
        <translation>Zadejte název účtu.</translation>
    </message>
    <message>
        <source>Account already exists, please enter another name.</source>
        <translation>Účet již existuje, zadejte jiný název.</translation>
    </message>
    <message>
        <source>Are you sure to remove account name %1 ?</source>
        <translation>Opravdu chcete odebrat účet %1?</translation>
    </message>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>Zadaný název nesmí obsahovat žádný z následujících znaků: \ / : * ? &quot; &lt; &gt; |</translation>
    </message>
</context>
<context>
    <name>appLoginDlg</name>
    <message>
        <source>Settings</source>
        <translation>Nastavení</translation>
    </message>
    <message>
        <source>Select setting:</source>
        <translation>Vyberte nastavení:</translation>
    </message>
    <message>
        <source>Create Setting</source>
        <translation>Vytvořit nastavení</translation>
    </message>
    <message>
        <source>Remove Setting</source>
        <translation>Odebrat nastavení</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Ukončit</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMainWndMini</name>
    <message>
        <source>Small View</source>
        <translation>Malý pohled</translation>
    </message>
</context>
<context>
    <name>bancoraMainWndMini</name>
    <message>
        <source>MainWindow</source>
        <translation>Hlavní okno</translation>
    </message>
    <message>
        <source>Remaining Time</source>
        <translation>Zbývající čas</translation>
    </message>
    <message>
        <source>Recording Time</source>
        <translation>Čas nahrávání</translation>
    </message>
    <message>
        <source>Switch to Normal View</source>
        <translation>Přepnout na normální pohled</translation>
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
        <translation>O aplikaci Notavi</translation>
    </message>
    <message>
        <source>This program uses an open source software under the GNU LGPL v. 2.1 license:</source>
        <translation>Tento program používá software s otevřeným zdrojovým kódem pod licencí GNU LGPL v. 2.1:</translation>
    </message>
    <message>
        <source>&lt;p&gt;LAME MP3 Encoder&lt;br/&gt;https://lame.sourceforge.io&lt;/p&gt;&lt;p&gt;Libsndfile&lt;br/&gt;https://libsndfile.github.io/libsndfile/&lt;/p&gt;&lt;p&gt;Qt UI Framework&lt;br/&gt;https://www.qt.io&lt;/p&gt;&lt;p&gt;TagLib Audio Meta-Data Library&lt;br/&gt;https://taglib.org&lt;/p&gt;&lt;p&gt;SoundTouch Library&lt;br/&gt;https://www.surina.net/soundtouch/&lt;/p&gt;</source>
        <translation>&lt;p&gt;Kodér MP3 LAME&lt;br/&gt;https://lame.sourceforge.io&lt;/p&gt;&lt;p&gt;Libsndfile&lt;br/&gt;https://libsndfile.github.io/libsndfile/&lt;/p&gt;&lt;p&gt;Framework uživatelského rozhraní Qt&lt;br/&gt;https://www.qt.io&lt;/p&gt;&lt;p&gt;Knihovna zvukových metadat TagLib&lt;br/&gt;https://taglib.org&lt;/p&gt;&lt;p&gt;Knihovna SoundTouch&lt;br/&gt;https://www.surina.net/soundtouch/&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.2.1 Licence&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;www&quot;&gt;Licence GNU LGPL v.2.1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.3 Licence&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;www&quot;&gt;Licence GNU LGPL v.3&lt;/a&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Made by Veltrona</source>
        <translation>Vytvořila společnost Veltrona</translation>
    </message>
    <message>
        <source>, Version: </source>
        <translation>, verze: </translation>
    </message>
</context>
<context>
    <name>CVTXDiscImage</name>
    <message>
        <source>No optical drive found to burn the disc on.</source>
        <translation>Nebyla nalezena žádná optická mechanika k vypálení disku.</translation>
    </message>
    <message>
        <source>Several optical drives found and none chosen to burn the disc on.</source>
        <translation>Bylo nalezeno několik optických mechanik a žádná nebyla vybrána k vypálení disku.</translation>
    </message>
    <message>
        <source>Choose the drive beside &quot;Burn to CD/DVD&quot; in the export preferences.</source>
        <translation>Vyberte mechaniku vedle &quot;Vypálit na CD/DVD&quot; v nastavení exportu.</translation>
    </message>
    <message>
        <source>The drive %1 is not an optical drive of this computer.</source>
        <translation>Mechanika %1 není optickou mechanikou tohoto počítače.</translation>
    </message>
    <message>
        <source>The disc image cannot be read:</source>
        <translation>Obraz disku nelze přečíst:</translation>
    </message>
</context>
</TS>
