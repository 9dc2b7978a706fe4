<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Veltrix::CVTXAsioInterface</name>
    <message>
        <source>The JACK server did not start.</source>
        <translation>Serwer JACK nie uruchomił się.</translation>
    </message>
    <message>
        <source>The JACK server did not answer within %1 s.</source>
        <translation>Serwer JACK nie odpowiedział w ciągu %1 s.</translation>
    </message>
</context>
</TS>
