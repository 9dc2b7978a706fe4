<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>Veltrix::CVTXAsioInterface</name>
    <message>
        <source>The JACK server did not start.</source>
        <translation>Server JACK se nespustil.</translation>
    </message>
    <message>
        <source>The JACK server did not answer within %1 s.</source>
        <translation>Server JACK neodpověděl do %1 s.</translation>
    </message>
    <message>
        <source>ASIO Driver failed to Stop</source>
        <translation>Ovladač zvuku se nepodařilo zastavit</translation>
    </message>
    <message>
        <source>ASIO Driver failed to Start</source>
        <translation>Ovladač zvuku se nepodařilo spustit</translation>
    </message>
    <message>
        <source>ASIO Driver failed to dispose buffers</source>
        <translation>Ovladač zvuku nedokázal uvolnit vyrovnávací paměti</translation>
    </message>
    <message>
        <source>ASIO Driver failed to Exit</source>
        <translation>Ovladač zvuku se nepodařilo ukončit</translation>
    </message>
    <message>
        <source>ASIO Driver failed to remove</source>
        <translation>Ovladač zvuku se nepodařilo odebrat</translation>
    </message>
    <message>
        <source>Unexpected ASIO Driver failure</source>
        <translation>Neočekávané selhání ovladače zvuku</translation>
    </message>
    <message>
        <source>ASIO Driver invalid argument</source>
        <translation>Neplatný argument ovladače zvuku</translation>
    </message>
    <message>
        <source>ASIO Driver failed to return its name</source>
        <translation>Ovladač zvuku nevrátil svůj název</translation>
    </message>
    <message>
        <source>ASIO Driver failed to return its channel name</source>
        <translation>Ovladač zvuku nevrátil název kanálu</translation>
    </message>
    <message>
        <source>ASIO Driver not ready</source>
        <translation>Ovladač zvuku není připraven</translation>
    </message>
    <message>
        <source>ASIO Driver canot handle the Sample Rate</source>
        <translation>Ovladač zvuku nepodporuje vzorkovací frekvenci</translation>
    </message>
    <message>
        <source>ASIO Driver failed to load</source>
        <translation>Ovladač zvuku se nepodařilo načíst</translation>
    </message>
    <message>
        <source>ASIO Driver failed to initialize</source>
        <translation>Ovladač zvuku se nepodařilo inicializovat</translation>
    </message>
    <message>
        <source>ASIO Driver failed to load static data</source>
        <translation>Ovladač zvuku nedokázal načíst statická data</translation>
    </message>
    <message>
        <source>ASIO Driver failed to create buffers</source>
        <translation>Ovladač zvuku nedokázal vytvořit vyrovnávací paměti</translation>
    </message>
    <message>
        <source>ASIO Driver failed to open the Control Panel</source>
        <translation>Ovladač zvuku nedokázal otevřít ovládací panel</translation>
    </message>
    <message>
        <source>Unknown Format</source>
        <translation>Neznámý formát</translation>
    </message>
    <message>
        <source>Not active</source>
        <translation>Neaktivní</translation>
    </message>
    <message>
        <source>No ASIO Driver Installed!</source>
        <translation>Není nainstalován žádný ovladač zvuku!</translation>
    </message>
    <message>
        <source>No ASIO Driver ready!</source>
        <translation>Žádný ovladač zvuku není připraven!</translation>
    </message>
    <message>
        <source>Can't initialize the %1 %2!</source>
        <translation>Nelze inicializovat %1 %2!</translation>
    </message>
    <message>
        <source> driver</source>
        <translation> ovladač</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXProgram</name>
    <message>
        <source>Can't open program: %1!</source>
        <translation>Nelze otevřít program: %1!</translation>
    </message>
    <message>
        <source>Can't save program: %1!</source>
        <translation>Nelze uložit program: %1!</translation>
    </message>
</context>
<context>
    <name>CVTXHostPreferences</name>
    <message>
        <source>Can't save preferences: %1!</source>
        <translation>Nelze uložit nastavení: %1!</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXOfflineProcessor</name>
    <message>
        <source>Offline Processor Error: Cannot open file %1!</source>
        <translation>Chyba zpracování: nelze otevřít soubor %1!</translation>
    </message>
</context>
<context>
    <name>CVTXMIDIInterface</name>
    <message>
        <source>Can't initialize the %1 %2!</source>
        <translation>Nelze inicializovat %1 %2!</translation>
    </message>
    <message>
        <source> input MIDI device</source>
        <translation> vstupní zařízení MIDI</translation>
    </message>
    <message>
        <source> output MIDI device</source>
        <translation> výstupní zařízení MIDI</translation>
    </message>
    <message>
        <source>Error %1 while starting input MIDI port: %2, device name: %3!</source>
        <translation>Chyba %1 při spouštění vstupního portu MIDI: %2, název zařízení: %3!</translation>
    </message>
    <message>
        <source>MIDI System Error in %1 input procedure!</source>
        <translation>Systémová chyba MIDI ve vstupní proceduře %1!</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXVST3PlugIn</name>
    <message>
        <source>Can't initialize %1 %2!</source>
        <translation>Nelze inicializovat %1 %2!</translation>
    </message>
    <message>
        <source> plug-in Editor</source>
        <translation> editor zásuvného modulu</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXVSTHost</name>
    <message>
        <source>Cannot load plug-in: %1!</source>
        <translation>Nelze načíst zásuvný modul: %1!</translation>
    </message>
    <message>
        <source>Cannot load plug-ins: %1!</source>
        <translation>Nelze načíst zásuvné moduly: %1!</translation>
    </message>
    <message>
        <source>Can't initialize %1 %2!</source>
        <translation>Nelze inicializovat %1 %2!</translation>
    </message>
    <message>
        <source> plug-in</source>
        <translation> zásuvný modul</translation>
    </message>
</context>
</TS>
