<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>CVTXInputStringDlg</name>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>Wprowadzona nazwa nie może zawierać żadnego z następujących znaków: \ / : * ? &quot; &lt; &gt; |</translation>
    </message>
</context>
<context>
    <name>CVTXLogMachine</name>
    <message>
        <source>Please wait till the app finishes deleting old logs</source>
        <translation>Poczekaj, aż aplikacja zakończy usuwanie starych logów</translation>
    </message>
    <message>
        <source>Notavi KALX - Wait till the app closes</source>
        <translation>Notavi KALX - Poczekaj na zamknięcie aplikacji</translation>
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
        <translation>Anuluj</translation>
    </message>
</context>
</TS>
