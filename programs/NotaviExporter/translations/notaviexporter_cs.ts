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
</context>
</TS>
