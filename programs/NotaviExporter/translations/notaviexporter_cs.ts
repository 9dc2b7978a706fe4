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
</TS>
