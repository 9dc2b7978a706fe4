<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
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
