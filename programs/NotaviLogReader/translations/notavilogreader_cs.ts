<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>NotaviLogReaderClass</name>
    <message>
        <source>NotaviLogReader</source>
        <translation>Prohlížeč logů Notavi KALX</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Nastavení</translation>
    </message>
    <message>
        <source>Logs Folder:</source>
        <translation>Složka s logy:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>KALX IP:</source>
        <translation>KALX IP:</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Potvrdit IP</translation>
    </message>
    <message>
        <source>Get Status</source>
        <translation>Získej status</translation>
    </message>
    <message>
        <source>BR IP:</source>
        <translation>BR IP:</translation>
    </message>
    <message>
        <source> View filter</source>
        <translation>Filtr zobrazení</translation>
    </message>
    <message>
        <source>Severity</source>
        <translation>Závažnost</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normální</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Varování</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Chyba</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Interní</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Ostatní</translation>
    </message>
    <message>
        <source>Searching</source>
        <translation>Vyhledávání</translation>
    </message>
    <message>
        <source>Clean</source>
        <translation>Zrušit</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Hledat</translation>
    </message>
    <message>
        <source>Loading logs...</source>
        <translation>Aktualizuji...</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Aplikace</translation>
    </message>
    <message>
        <source>Refresh logs</source>
        <translation>Aktualizovat logy</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>About</source>
        <translation>O aplikaci</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Ukončit</translation>
    </message>
</context>
<context>
    <name>NotaviLogReader</name>
    <message>
        <source>Log Time</source>
        <translation>Čas</translation>
    </message>
    <message>
        <source>Log name</source>
        <translation>Název</translation>
    </message>
    <message>
        <source>Level 1</source>
        <translation>Level 1 text</translation>
    </message>
    <message>
        <source>Level 2</source>
        <translation>Level 2 text</translation>
    </message>
    <message>
        <source>Room</source>
        <translation>Místnost</translation>
    </message>
    <message>
        <source>App version</source>
        <translation>Verze aplikace</translation>
    </message>
    <message>
        <source>Old session dialog</source>
        <translation>Dialog mazání starých jednání</translation>
    </message>
    <message>
        <source>HDD Space</source>
        <translation>Místo na disku</translation>
    </message>
    <message>
        <source>Select Logs Directory</source>
        <translation>Vyberte adresář s logy</translation>
    </message>
    <message>
        <source>Log details: </source>
        <translation>Podrobnosti logu: </translation>
    </message>
    <message>
        <source>Save the device status json</source>
        <translation>Uložit json devicestatus</translation>
    </message>
    <message>
        <source>Some log files were not read</source>
        <translation>Některé soubory záznamů nebyly načteny</translation>
    </message>
    <message>
        <source>These files of the log folder were not read:</source>
        <translation>Tyto soubory ve složce záznamů nebyly načteny:</translation>
    </message>
    <message>
        <source>too large to be a log entry</source>
        <translation>příliš velký na záznam</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>není běžný soubor</translation>
    </message>
    <message>
        <source>Error when saving the json file</source>
        <translation>Problém při ukládání json souboru</translation>
    </message>
    <message>
        <source>There was an error writing the file</source>
        <translation>Při ukládání souboru došlo k chybě, soubor zřejmě nebyl uložen.</translation>
    </message>
    <message>
        <source>About application </source>
        <translation>O aplikaci </translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Verze: </translation>
    </message>
    <message>
        <source>This sw uses free software under LGPL v3:</source>
        <translation>Tento program využívá svobodný software pod licencí GNU LGPL v. 3:</translation>
    </message>
    <message>
        <source>Show LGPL v.3 License</source>
        <translation>Zobrazit LGPL v.3</translation>
    </message>
</context>
<context>
    <name>LogViewDlg</name>
    <message>
        <source>Log Time:</source>
        <translation>Čas:</translation>
    </message>
    <message>
        <source>Log Name:</source>
        <translation>Název:</translation>
    </message>
    <message>
        <source>Level 1:</source>
        <translation>Level 1:</translation>
    </message>
    <message>
        <source>Level 2:</source>
        <translation>Level 2:</translation>
    </message>
    <message>
        <source>Room:</source>
        <translation>Místnost:</translation>
    </message>
    <message>
        <source>App Version:</source>
        <translation>Verze aplikace:</translation>
    </message>
    <message>
        <source>Internal:</source>
        <translation>Interní:</translation>
    </message>
    <message>
        <source>Log severity:</source>
        <translation>Závažnost:</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Varování</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Chyba</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normální</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
</context>
</TS>
