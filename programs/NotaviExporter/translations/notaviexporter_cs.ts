<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>NotaviExporter</name>
    <message>
        <source>NotaviExporter</source>
        <translation>NotaviExporter</translation>
    </message>
    <message>
        <source>Session Name:</source>
        <translation>Název jednání:</translation>
    </message>
    <message>
        <source>Automatically close dialog when burning is done</source>
        <translation>Po dokončení vypalování okno automaticky zavřít</translation>
    </message>
    <message>
        <source>ShowErrors</source>
        <translation>Zobrazit chyby</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>Offline Exporter Cancelled</source>
        <translation>Offline export zrušen</translation>
    </message>
    <message>
        <source>Offline Exporter Started</source>
        <translation>Offline exportér spuštěn</translation>
    </message>
    <message>
        <source>Offline Export Finished</source>
        <translation>Offline export dokončen</translation>
    </message>
    <message>
        <source>Offline Export Failed</source>
        <translation>Offline export selhal</translation>
    </message>
    <message>
        <source>Could not open the session:</source>
        <translation>Jednání nelze otevřít:</translation>
    </message>
    <message>
        <source>The session has no audio file:</source>
        <translation>Jednání nemá zvukový soubor:</translation>
    </message>
    <message>
        <source>Cannot read the session&apos;s recording:</source>
        <translation>Záznam jednání nelze přečíst:</translation>
    </message>
    <message>
        <source>The session&apos;s recording lasts %1 s, the task describes %2 s:</source>
        <translation>Záznam jednání trvá %1 s, úloha uvádí %2 s:</translation>
    </message>
    <message>
        <source>The export starts at %1 s, at or past the recording&apos;s end at %2 s.</source>
        <translation>Export začíná v %1 s, na konci záznamu (%2 s) nebo za ním.</translation>
    </message>
    <message>
        <source>Cannot put the rendered file in place:</source>
        <translation>Zpracovaný soubor nelze umístit na jeho místo:</translation>
    </message>
    <message>
        <source>Cannot load the exporter plug-in.</source>
        <translation>Nelze načíst zásuvný modul exportu.</translation>
    </message>
    <message>
        <source>The render did not end within %1 s.</source>
        <translation>Zpracování zvuku neskončilo do %1 s.</translation>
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
        <source>Close</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>Burning Process Started</source>
        <translation>Vypalování zahájeno</translation>
    </message>
    <message>
        <source>Burning Succeeded</source>
        <translation>Vypalování úspěšné</translation>
    </message>
    <message>
        <source>Burning Failed</source>
        <translation>Vypalování selhalo</translation>
    </message>
    <message>
        <source>Could not create target temp folder:</source>
        <translation>Nelze vytvořit cílovou dočasnou složku:</translation>
    </message>
    <message>
        <source>Could not create ISO file in temp folder!</source>
        <translation>V dočasné složce nelze vytvořit ISO soubor!</translation>
    </message>
    <message>
        <source>Could not burn the disc image on the drive:</source>
        <translation>Obraz disku nelze vypálit v mechanice:</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Session info</source>
        <translation>Informace o jednání</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Název</translation>
    </message>
    <message>
        <source>Export time</source>
        <translation>Čas exportu</translation>
    </message>
    <message>
        <source>Exported by</source>
        <translation>Exportoval</translation>
    </message>
    <message>
        <source>Export phases info</source>
        <translation>Informace o fázích exportu</translation>
    </message>
    <message>
        <source>Export phase</source>
        <translation>Fáze exportu</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Výsledek</translation>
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
    <name>CVTXBancoraSessionManager</name>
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
