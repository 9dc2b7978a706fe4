<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>BeeyTranscriptionTextWindow</name>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Automatyczna transkrypcja Beey</translation>
    </message>
    <message>
        <source>Beey services status</source>
        <translation>Stan usług Beey</translation>
    </message>
    <message>
        <source>Project id:</source>
        <translation>ID projektu:</translation>
    </message>
    <message>
        <source>Upload status:</source>
        <translation>Stan wysyłania:</translation>
    </message>
    <message>
        <source>Upload WS status:</source>
        <translation>Stan WS wysyłania:</translation>
    </message>
    <message>
        <source>Project status:</source>
        <translation>Stan projektu:</translation>
    </message>
    <message>
        <source>Transcription status:</source>
        <translation>Stan transkrypcji:</translation>
    </message>
    <message>
        <source>Transcript WS status:</source>
        <translation>Stan WS transkrypcji:</translation>
    </message>
    <message>
        <source>More info</source>
        <translation>Więcej informacji</translation>
    </message>
    <message>
        <source>Transcription overview</source>
        <translation>Podgląd transkrypcji</translation>
    </message>
    <message>
        <source>Open project on web</source>
        <translation>Otwórz projekt w przeglądarce</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraSessionManager</name>
    <message>
        <source>The session&apos;s recording cannot be read: %1
The file is left as it is; nothing can be played or recorded in this session.</source>
        <translation>Nie można odczytać nagrania rozprawy: %1
Plik pozostaje bez zmian; w tej rozprawie nie można niczego odtworzyć ani nagrać.</translation>
    </message>
    <message>
        <source>The session&apos;s recording is shorter than its header says (the file was cut short): %1
What is there can be played; the file is left as it is and nothing can be recorded into it.</source>
        <translation>Nagranie rozprawy jest krótsze, niż podaje jego nagłówek (plik został obcięty): %1
Zachowaną część można odtworzyć; plik pozostaje bez zmian i nie można do niego nagrywać.</translation>
    </message>
    <message>
        <source>Session Info</source>
        <translation>Informacje o rozprawie</translation>
    </message>
    <message>
        <source>Session Notes</source>
        <translation>Notatki z rozprawy</translation>
    </message>
    <message>
        <source>Markers</source>
        <translation>Znaczniki</translation>
    </message>
    <message>
        <source>Channel </source>
        <translation>Kanał </translation>
    </message>
    <message>
        <source>Group </source>
        <translation>Grupa </translation>
    </message>
    <message>
        <source>Output Channel </source>
        <translation>Kanał wyjściowy </translation>
    </message>
    <message>
        <source>Left Channel</source>
        <translation>Lewy kanał</translation>
    </message>
    <message>
        <source>Right Channel</source>
        <translation>Prawy kanał</translation>
    </message>
    <message>
        <source>Cannot find Session Configuration file!</source>
        <translation>Nie można znaleźć pliku konfiguracji rozprawy!</translation>
    </message>
    <message>
        <source>Cannot find Session Audio file!</source>
        <translation>Nie można znaleźć pliku dźwiękowego rozprawy!</translation>
    </message>
    <message>
        <source>Audio Rendering</source>
        <translation>Renderowanie dźwięku</translation>
    </message>
    <message>
        <source>Hashing Files</source>
        <translation>Obliczanie skrótów plików</translation>
    </message>
    <message>
        <source>Transfering Rendering</source>
        <translation>Przenoszenie eksportu</translation>
    </message>
    <message>
        <source>Creating ISO File</source>
        <translation>Tworzenie pliku ISO</translation>
    </message>
    <message>
        <source>Burning Execution</source>
        <translation>Nagrywanie płyty</translation>
    </message>
    <message>
        <source>Live export files were not finished in time!</source>
        <translation>Pliki eksportu na żywo nie zostały ukończone na czas!</translation>
    </message>
    <message>
        <source>Can&apos;t save session file: %1!</source>
        <translation>Nie można zapisać pliku sesji: %1!</translation>
    </message>
    <message>
        <source>Time left: </source>
        <translation>Pozostało: </translation>
    </message>
    <message>
        <source>Can&apos;t create local folder subfolder for stereo export files - </source>
        <translation>Nie można utworzyć podfolderu folderu lokalnego dla eksportu stereo - </translation>
    </message>
    <message>
        <source>Can&apos;t copy stereo export files to local folder - </source>
        <translation>Nie można skopiować plików eksportu stereo do folderu lokalnego - </translation>
    </message>
    <message>
        <source>Can&apos;t create remote folder subfolder for stereo export files - </source>
        <translation>Nie można utworzyć podfolderu folderu zdalnego dla eksportu stereo - </translation>
    </message>
    <message>
        <source>Can&apos;t copy stereo export files to remote folder - </source>
        <translation>Nie można skopiować plików eksportu stereo do folderu zdalnego - </translation>
    </message>
    <message>
        <source>Can&apos;t create local folder subfolder for mono export files - </source>
        <translation>Nie można utworzyć podfolderu folderu lokalnego dla eksportu mono - </translation>
    </message>
    <message>
        <source>Can&apos;t copy mono export files to local folder - </source>
        <translation>Nie można skopiować plików eksportu mono do folderu lokalnego - </translation>
    </message>
    <message>
        <source>Can&apos;t create remote folder subfolder for mono export files - </source>
        <translation>Nie można utworzyć podfolderu folderu zdalnego dla eksportu mono - </translation>
    </message>
    <message>
        <source>Can&apos;t copy mono export files to remote folder - </source>
        <translation>Nie można skopiować plików eksportu mono do folderu zdalnego - </translation>
    </message>
    <message>
        <source>The disc image is ready: </source>
        <translation>Obraz płyty jest gotowy: </translation>
    </message>
    <message>
        <source>Cannot create the disc image: </source>
        <translation>Nie można utworzyć obrazu płyty: </translation>
    </message>
    <message>
        <source>There is nothing to transfer.</source>
        <translation>Nie ma nic do przeniesienia.</translation>
    </message>
    <message>
        <source>Target directory not set. Please choose it:</source>
        <translation>Folder docelowy nie jest ustawiony. Wybierz go:</translation>
    </message>
    <message>
        <source>Target folder is not accessible. Operation aborted.</source>
        <translation>Folder docelowy jest niedostępny. Operacja przerwana.</translation>
    </message>
    <message>
        <source>Solution with this name already exists.</source>
        <translation>Sesja o tej nazwie już istnieje.</translation>
    </message>
    <message>
        <source>Solution with this name already exists. Please retry with different name.</source>
        <translation>Sesja o tej nazwie już istnieje. Spróbuj ponownie z inną nazwą.</translation>
    </message>
    <message>
        <source>Can not make the directory.</source>
        <translation>Nie można utworzyć folderu.</translation>
    </message>
    <message>
        <source>Can not create the target directory.</source>
        <translation>Nie można utworzyć folderu docelowego.</translation>
    </message>
    <message>
        <source>Something is wrong!</source>
        <translation>Coś jest nie tak!</translation>
    </message>
    <message>
        <source>Some of the files cannot be copied.</source>
        <translation>Niektórych plików nie można skopiować.</translation>
    </message>
    <message>
        <source>Cannot read session main file!</source>
        <translation>Nie można odczytać głównego pliku rozprawy!</translation>
    </message>
    <message>
        <source>Invalid Description File</source>
        <translation>Nieprawidłowy plik opisu</translation>
    </message>
    <message>
        <source>Invalid or unsupported audio file</source>
        <translation>Nieprawidłowy lub nieobsługiwany plik dźwiękowy</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nazwa</translation>
    </message>
    <message>
        <source>#</source>
        <translation>#</translation>
    </message>
    <message>
        <source>Marker Name</source>
        <translation>Nazwa znacznika</translation>
    </message>
    <message>
        <source>Marker Time</source>
        <translation>Czas znacznika</translation>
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
        <translation>Włącz automatyczną transkrypcję</translation>
    </message>
    <message>
        <source>Enabled by default for new sessions</source>
        <translation>Domyślnie włączone dla nowych rozpraw</translation>
    </message>
    <message>
        <source>Server address:</source>
        <translation>Adres serwera:</translation>
    </message>
    <message>
        <source>Server port:</source>
        <translation>Port serwera:</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>Testuj połączenie</translation>
    </message>
    <message>
        <source>Beey window always on top</source>
        <translation>Okno Beey zawsze na wierzchu</translation>
    </message>
</context>
<context>
    <name>CVTXBeeyTranscriptionTextWindow</name>
    <message>
        <source>Started</source>
        <translation>Rozpoczęto</translation>
    </message>
    <message>
        <source>InProgress</source>
        <translation>W toku</translation>
    </message>
    <message>
        <source>Completed</source>
        <translation>Zakończono</translation>
    </message>
    <message>
        <source>More info</source>
        <translation>Więcej informacji</translation>
    </message>
    <message>
        <source>Less info</source>
        <translation>Mniej informacji</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>BŁĄD</translation>
    </message>
</context>
<context>
    <name>CVTXHWNetworkPrefsDlg</name>
    <message>
        <source>Mikes test OK</source>
        <translation>Test mikrofonów poprawny</translation>
    </message>
    <message>
        <source>Mikes test failed</source>
        <translation>Test mikrofonów nieudany</translation>
    </message>
    <message>
        <source>Mikes test failed BR</source>
        <translation>Test mikrofonów rejestratora zapasowego nieudany</translation>
    </message>
    <message>
        <source>Test OK, mobile mic not connected</source>
        <translation>Test poprawny, mikrofon mobilny niepodłączony</translation>
    </message>
    <message>
        <source>Backup recorder can not be accessed on IP: </source>
        <translation>Rejestrator zapasowy jest niedostępny pod adresem IP: </translation>
    </message>
    <message>
        <source>Backup recorder unaccessible</source>
        <translation>Rejestrator zapasowy niedostępny</translation>
    </message>
    <message>
        <source>Backup recorder refused the request</source>
        <translation>Rejestrator zapasowy odrzucił żądanie</translation>
    </message>
    <message>
        <source>Backup recorder free space is under threshold! Current free space is </source>
        <translation>Wolne miejsce rejestratora zapasowego jest poniżej progu! Obecnie wolne: </translation>
    </message>
    <message>
        <source>Backup rceroder reports low space</source>
        <translation>Rejestrator zapasowy zgłasza mało miejsca</translation>
    </message>
    <message>
        <source>Backup recorder 802.1x certificates will expire soon. Days left: </source>
        <translation>Certyfikaty 802.1x rejestratora zapasowego wkrótce wygasną. Pozostało dni: </translation>
    </message>
    <message>
        <source>Backup recorder certificates will expire soon</source>
        <translation>Certyfikaty rejestratora zapasowego wkrótce wygasną</translation>
    </message>
    <message>
        <source>Backup recorder OK</source>
        <translation>Rejestrator zapasowy sprawny</translation>
    </message>
    <message>
        <source>Disk space: </source>
        <translation>Miejsce na dysku: </translation>
    </message>
    <message>
        <source>Recommended browser not found</source>
        <translation>Nie znaleziono zalecanej przeglądarki</translation>
    </message>
    <message>
        <source>Recommended web browser not found or set. Default browser used instead...</source>
        <translation>Nie znaleziono ani nie ustawiono zalecanej przeglądarki. Użyto przeglądarki domyślnej...</translation>
    </message>
</context>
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
    <name>HWNetworkPrefsDlg</name>
    <message>
        <source>General</source>
        <translation>Ogólne</translation>
    </message>
    <message>
        <source>Enable HW Networking</source>
        <translation>Włącz połączenie z jednostką</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>Adres IP:</translation>
    </message>
    <message>
        <source>Port Number:</source>
        <translation>Numer portu:</translation>
    </message>
    <message>
        <source>Show warning window if control or audio stream connection is lost</source>
        <translation>Pokaż ostrzeżenie po utracie połączenia sterowania lub strumienia audio</translation>
    </message>
    <message>
        <source>Reset macros to default state on first connection</source>
        <translation>Przy pierwszym połączeniu przywróć makra do stanu domyślnego</translation>
    </message>
    <message>
        <source>Check backuprecorder status on first connection</source>
        <translation>Przy pierwszym połączeniu sprawdź stan rejestratora zapasowego</translation>
    </message>
    <message>
        <source>Show warning if free space is lower then</source>
        <translation>Ostrzegaj, gdy wolne miejsce jest mniejsze niż</translation>
    </message>
    <message>
        <source>GB.</source>
        <translation>GB.</translation>
    </message>
    <message>
        <source>Show warning if the certificate will expore in less then</source>
        <translation>Ostrzegaj, gdy certyfikat wygaśnie za mniej niż</translation>
    </message>
    <message>
        <source>month.</source>
        <translation>mies.</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBeeyTranscriptionSetupDlg</name>
    <message>
        <source>Connection test</source>
        <translation>Test połączenia</translation>
    </message>
    <message>
        <source>Can not convert port number!</source>
        <translation>Nie można przekonwertować numeru portu!</translation>
    </message>
    <message>
        <source>Connection test succeeded. Server build info is: </source>
        <translation>Test połączenia zakończony powodzeniem. Informacje o kompilacji serwera: </translation>
    </message>
    <message>
        <source>Token validity check finished with result: </source>
        <translation>Sprawdzanie ważności tokenu zakończone z wynikiem: </translation>
    </message>
    <message>
        <source>Valid</source>
        <translation>Ważny</translation>
    </message>
    <message>
        <source>Invalid</source>
        <translation>Nieważny</translation>
    </message>
    <message>
        <source>Connection test failed. Return code: </source>
        <translation>Test połączenia nie powiódł się. Kod powrotu: </translation>
    </message>
    <message>
        <source>Reply error: </source>
        <translation>Błąd odpowiedzi: </translation>
    </message>
</context>
<context>
    <name>exportDialog</name>
    <message>
        <source>Export</source>
        <translation>Eksport</translation>
    </message>
    <message>
        <source>Session Name:</source>
        <translation>Nazwa rozprawy:</translation>
    </message>
    <message>
        <source>Export Folder:</source>
        <translation>Folder eksportu:</translation>
    </message>
    <message>
        <source>Export Settings:</source>
        <translation>Ustawienia eksportu:</translation>
    </message>
    <message>
        <source>Audio Render Status:</source>
        <translation>Stan renderowania dźwięku:</translation>
    </message>
    <message>
        <source>Automatically close dialog when done</source>
        <translation>Automatycznie zamknij okno po zakończeniu</translation>
    </message>
    <message>
        <source>Shutdown Computer after Export and Transfer finishes</source>
        <translation>Wyłącz komputer po zakończeniu eksportu i przenoszenia</translation>
    </message>
    <message>
        <source>Reveal Exported Files</source>
        <translation>Pokaż wyeksportowane pliki</translation>
    </message>
    <message>
        <source>Cancel Export</source>
        <translation>Anuluj eksport</translation>
    </message>
    <message>
        <source>Show Error Log</source>
        <translation>Pokaż dziennik błędów</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Skipped...</source>
        <translation>Pominięto...</translation>
    </message>
    <message>
        <source>Done!</source>
        <translation>Gotowe!</translation>
    </message>
    <message>
        <source>Audio Render Failed!</source>
        <translation>Renderowanie dźwięku nie powiodło się!</translation>
    </message>
    <message>
        <source>Cancelled!</source>
        <translation>Anulowano!</translation>
    </message>
    <message>
        <source>Export Process Cancelled!</source>
        <translation>Proces eksportu został anulowany!</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Sukces</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Niepowodzenie</translation>
    </message>
    <message>
        <source>Retry export</source>
        <translation>Ponów eksport</translation>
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
<context>
    <name>Veltrix::CVTXBancoraTransportControlWdg</name>
    <message>
        <source>Recording Started</source>
        <translation>Nagrywanie rozpoczęte</translation>
    </message>
    <message>
        <source>Recording Stopped</source>
        <translation>Nagrywanie zatrzymane</translation>
    </message>
    <message>
        <source>Recording started</source>
        <translation>Nagrywanie rozpoczęte</translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>Nagrywanie zatrzymane</translation>
    </message>
    <message>
        <source>Hold to Start Recording</source>
        <translation>Przytrzymaj, aby rozpocząć nagrywanie</translation>
    </message>
    <message>
        <source>Hold to Stop Recording</source>
        <translation>Przytrzymaj, aby zatrzymać nagrywanie</translation>
    </message>
    <message>
        <source>Start Playback</source>
        <translation>Rozpocznij odtwarzanie</translation>
    </message>
    <message>
        <source>Pause Playback</source>
        <translation>Wstrzymaj odtwarzanie</translation>
    </message>
    <message>
        <source>Stop Playback</source>
        <translation>Zatrzymaj odtwarzanie</translation>
    </message>
    <message>
        <source>Fast Forward</source>
        <translation>Szybko do przodu</translation>
    </message>
    <message>
        <source>Fast Rewind</source>
        <translation>Szybko do tyłu</translation>
    </message>
    <message>
        <source>Over 24 hours</source>
        <translation>Ponad 24 godziny</translation>
    </message>
    <message>
        <source>Disk space warning blinker activated</source>
        <translation>Włączono ostrzeżenie o braku miejsca na dysku</translation>
    </message>
    <message>
        <source>Disk space threshold reached. Do you want to open Delete old sessions dialog?</source>
        <translation>Osiągnięto próg wolnego miejsca na dysku. Czy otworzyć okno usuwania starych rozpraw?</translation>
    </message>
    <message>
        <source>Disk space - recordings automatically stopped</source>
        <translation>Miejsce na dysku - nagrywanie automatycznie zatrzymane</translation>
    </message>
    <message>
        <source>Less than 5 minutes left. Recording has been automatically stopped!</source>
        <translation>Pozostało mniej niż 5 minut. Nagrywanie zostało automatycznie zatrzymane!</translation>
    </message>
</context>
<context>
    <name>transportControlWdg</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Record Time</source>
        <translation>Czas nagrania</translation>
    </message>
    <message>
        <source>Time Left:</source>
        <translation>Pozostało:</translation>
    </message>
    <message>
        <source>Time left, click to see delete old sessions dialog</source>
        <translation>Pozostały czas, kliknij, aby otworzyć okno usuwania starych rozpraw</translation>
    </message>
    <message>
        <source>Remaining Time</source>
        <translation>Pozostały czas</translation>
    </message>
    <message>
        <source>Track Time</source>
        <translation>Czas ścieżki</translation>
    </message>
    <message>
        <source>Vyvolani</source>
        <translation>Wywołanie</translation>
    </message>
    <message>
        <source>JSOutput</source>
        <translation>Wyjście sali</translation>
    </message>
    <message>
        <source>Headphones</source>
        <translation>Słuchawki</translation>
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
        <translation>Dyktowanie rozpoczęte</translation>
    </message>
    <message>
        <source>Dictate Stopped</source>
        <translation>Dyktowanie zakończone</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanał</translation>
    </message>
    <message>
        <source>Court</source>
        <translation>Sąd</translation>
    </message>
    <message>
        <source>Rostrum</source>
        <translation>Mównica</translation>
    </message>
    <message>
        <source>Indicment</source>
        <translation>Oskarżenie</translation>
    </message>
    <message>
        <source>Defense</source>
        <translation>Obrona</translation>
    </message>
    <message>
        <source>Output to room</source>
        <translation>Wyjście na salę</translation>
    </message>
    <message>
        <source>Judge</source>
        <translation>Sędzia</translation>
    </message>
    <message>
        <source>Speaker place</source>
        <translation>Mówca</translation>
    </message>
    <message>
        <source>Indictment</source>
        <translation>Oskarżenie</translation>
    </message>
    <message>
        <source>Defence</source>
        <translation>Obrona</translation>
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
        <translation>Czas ścieżki</translation>
    </message>
    <message>
        <source>Marker Name</source>
        <translation>Nazwa znacznika</translation>
    </message>
    <message>
        <source>Are you sure to remove Marker </source>
        <translation>Czy na pewno usunąć znacznik </translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation>Wstaw znacznik</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>Edit Marker Name</source>
        <translation>Edytuj nazwę znacznika</translation>
    </message>
    <message>
        <source>F2</source>
        <translation>F2</translation>
    </message>
    <message>
        <source>Delete Marker</source>
        <translation>Usuń znacznik</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Set as dictation start</source>
        <translation>Ustaw jako początek dyktowania</translation>
    </message>
    <message>
        <source>Set as dictation end</source>
        <translation>Ustaw jako koniec dyktowania</translation>
    </message>
    <message>
        <source>Insert Dictation Start Marker</source>
        <translation>Wstaw znacznik początku dyktowania</translation>
    </message>
    <message>
        <source>Insert Dictation End Marker</source>
        <translation>Wstaw znacznik końca dyktowania</translation>
    </message>
    <message>
        <source>Move to Previous Marker</source>
        <translation>Przejdź do poprzedniego znacznika</translation>
    </message>
    <message>
        <source>Move to Next Marker</source>
        <translation>Przejdź do następnego znacznika</translation>
    </message>
</context>
<context>
    <name>markersControlWdg</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation>Wstaw znacznik</translation>
    </message>
    <message>
        <source>Move to Previous Marker</source>
        <translation>Przejdź do poprzedniego znacznika</translation>
    </message>
    <message>
        <source>Move to Next Marker</source>
        <translation>Przejdź do następnego znacznika</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMarkerEditDlg</name>
    <message>
        <source>Time you have entered exceeds the track length, please enter a correct time.</source>
        <translation>Wprowadzony czas przekracza długość ścieżki, wprowadź poprawny czas.</translation>
    </message>
</context>
<context>
    <name>markerEditDlg</name>
    <message>
        <source>New Marker</source>
        <translation>Nowy znacznik</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nazwa:</translation>
    </message>
    <message>
        <source>Position:</source>
        <translation>Pozycja:</translation>
    </message>
    <message>
        <source>Name as dication mark:</source>
        <translation>Nazwij jako znacznik dyktowania:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Początek</translation>
    </message>
    <message>
        <source>End</source>
        <translation>Koniec</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Ustaw głośność kanału: </translation>
    </message>
</context>
<context>
    <name>trackControlWidget</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Mute Channel</source>
        <translation>Wycisz kanał</translation>
    </message>
    <message>
        <source>AM</source>
        <translation>AM</translation>
    </message>
    <message>
        <source>Solo Channel - Mute Others</source>
        <translation>Solo kanału - wycisz pozostałe</translation>
    </message>
    <message>
        <source>Open Track Edit Dialog</source>
        <translation>Otwórz edycję ścieżki</translation>
    </message>
    <message>
        <source>Adjust Channel Volume</source>
        <translation>Ustaw głośność kanału</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraTrackEditDlg</name>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: </source>
        <translation>Wprowadzona nazwa nie może zawierać żadnego z następujących znaków: </translation>
    </message>
</context>
<context>
    <name>trackEditDlg</name>
    <message>
        <source>Edit Track</source>
        <translation>Edytuj ścieżkę</translation>
    </message>
    <message>
        <source>Input Channel:</source>
        <translation>Kanał wejściowy:</translation>
    </message>
    <message>
        <source>Low-Mid</source>
        <translation>Niskie średnie</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niskie</translation>
    </message>
    <message>
        <source>High-Mid</source>
        <translation>Wysokie średnie</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Wysokie</translation>
    </message>
    <message>
        <source>15 dB</source>
        <translation>15 dB</translation>
    </message>
    <message>
        <source>Predefined Channel Names:</source>
        <translation>Predefiniowane nazwy kanałów:</translation>
    </message>
    <message>
        <source>Channel Name:</source>
        <translation>Nazwa kanału:</translation>
    </message>
    <message>
        <source>Channel Color:</source>
        <translation>Kolor kanału:</translation>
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
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>PrefsDlg</name>
    <message>
        <source>Preferences</source>
        <translation>Preferencje</translation>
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
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>CVTXPrefsDlg</name>
    <message>
        <source>Audio</source>
        <translation>Dźwięk</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Sieć</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Automatyczna transkrypcja Beey</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Ogólne</translation>
    </message>
</context>
<context>
    <name>AudioPrefsDlg</name>
    <message>
        <source>Audio</source>
        <translation>Dźwięk</translation>
    </message>
    <message>
        <source>ASIO Driver</source>
        <translation>Sterownik ASIO</translation>
    </message>
    <message>
        <source>Audio Device:</source>
        <translation>Urządzenie audio:</translation>
    </message>
    <message>
        <source>Control Panel</source>
        <translation>Panel sterowania</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Częstotliwość próbkowania:</translation>
    </message>
    <message>
        <source>Buffer Size:</source>
        <translation>Rozmiar bufora:</translation>
    </message>
    <message>
        <source>Input Channels:</source>
        <translation>Kanały wejściowe:</translation>
    </message>
    <message>
        <source>Output Channels:</source>
        <translation>Kanały wyjściowe:</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Audio Outputs</source>
        <translation>Wyjścia audio</translation>
    </message>
    <message>
        <source>First Input Channel:</source>
        <translation>Pierwszy kanał wejściowy:</translation>
    </message>
    <message>
        <source>Output to court room:</source>
        <translation>Wyjście na salę sądową:</translation>
    </message>
    <message>
        <source>Duplicit output:</source>
        <translation>Wyjście zduplikowane:</translation>
    </message>
    <message>
        <source>Sound Signals</source>
        <translation>Sygnały dźwiękowe</translation>
    </message>
    <message>
        <source>Macros signals</source>
        <translation>Sygnały makr</translation>
    </message>
    <message>
        <source>Dictation ON:</source>
        <translation>Dyktowanie wł.:</translation>
    </message>
    <message>
        <source>Dictation OFF:</source>
        <translation>Dyktowanie wył.:</translation>
    </message>
    <message>
        <source>Call Witness:</source>
        <translation>Wezwanie świadka:</translation>
    </message>
    <message>
        <source>Errors Signals</source>
        <translation>Sygnały błędów</translation>
    </message>
    <message>
        <source>KALX connection:</source>
        <translation>Połączenie z KALX:</translation>
    </message>
    <message>
        <source>No Signal in channels:</source>
        <translation>Brak sygnału w kanałach:</translation>
    </message>
    <message>
        <source>Backup recorder problems:</source>
        <translation>Problemy rejestratora zapasowego:</translation>
    </message>
</context>
<context>
    <name>CVTXAudioPrefsDlg</name>
    <message>
        <source>Samples</source>
        <translation>próbek</translation>
    </message>
    <message>
        <source>Output to Court Room</source>
        <translation>Wyjście na salę sądową</translation>
    </message>
    <message>
        <source>Main Output channel</source>
        <translation>Główny kanał wyjściowy</translation>
    </message>
    <message>
        <source>Duplicate Output channel</source>
        <translation>Zduplikowany kanał wyjściowy</translation>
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
        <translation>Sterowanie pedałem USB</translation>
    </message>
    <message>
        <source>Enable USB control</source>
        <translation>Włącz sterowanie USB</translation>
    </message>
    <message>
        <source>PlayOnHold mode</source>
        <translation>Tryb odtwarzania przy przytrzymaniu</translation>
    </message>
    <message>
        <source>Left pedal</source>
        <translation>Lewy pedał</translation>
    </message>
    <message>
        <source>Right pedal</source>
        <translation>Prawy pedał</translation>
    </message>
    <message>
        <source>Middle pedal</source>
        <translation>Środkowy pedał</translation>
    </message>
    <message>
        <source>Searching for devices...</source>
        <translation>Wyszukiwanie urządzeń...</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Klawiatura</translation>
    </message>
    <message>
        <source>Listen to Fx transport control hotkeys even when the application doesn&apos;t have focus</source>
        <translation>Reaguj na klawisze Fx sterowania odtwarzaniem także gdy aplikacja nie jest aktywna</translation>
    </message>
    <message>
        <source>Custom Fx keys mapping</source>
        <translation>Własne mapowanie klawiszy Fx</translation>
    </message>
    <message>
        <source>The custom mapping is read from FxMapping.plist in the profile folder.</source>
        <translation>Własne mapowanie jest odczytywane z pliku FxMapping.plist w folderze profili.</translation>
    </message>
    <message>
        <source>Advanced playing and recording functions</source>
        <translation>Zaawansowane funkcje odtwarzania i nagrywania</translation>
    </message>
    <message>
        <source>Player start time offset:</source>
        <translation>Przesunięcie startu odtwarzania:</translation>
    </message>
    <message>
        <source>seconds. (0 s for off)</source>
        <translation>sekund. (0 s wyłączone)</translation>
    </message>
    <message>
        <source>Pause while playing steps back: </source>
        <translation>Pauza podczas odtwarzania cofa o: </translation>
    </message>
    <message>
        <source>seconds back. (0 s for off)</source>
        <translation>sekund wstecz. (0 s wyłączone)</translation>
    </message>
    <message>
        <source>Do not request confirmation when trying to open another session</source>
        <translation>Nie pytaj o potwierdzenie przy otwieraniu innej sesji</translation>
    </message>
    <message>
        <source>Show settings for function play only dictate parts</source>
        <translation>Pokaż ustawienia funkcji odtwarzania tylko dyktowanych części</translation>
    </message>
    <message>
        <source>Switch prev and next marker jump from panel to insert dictation macros</source>
        <translation>Przełącz skok do poprzedniego i następnego znacznika z panelu na wstawianie makr dyktowania</translation>
    </message>
</context>
<context>
    <name>CVTXUSBPrefsDlg</name>
    <message>
        <source>Play / Pause</source>
        <translation>Odtwórz / Pauza</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Do przodu</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Do tyłu</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Brak</translation>
    </message>
    <message>
        <source>Staus: OK</source>
        <translation>Stan: OK</translation>
    </message>
    <message>
        <source>Staus: Invalid Map</source>
        <translation>Stan: Nieprawidłowa mapa</translation>
    </message>
    <message>
        <source>Left pedal</source>
        <translation>Lewy pedał</translation>
    </message>
    <message>
        <source>Right pedal</source>
        <translation>Prawy pedał</translation>
    </message>
    <message>
        <source>Middle pedal</source>
        <translation>Środkowy pedał</translation>
    </message>
    <message>
        <source>Can not write or modify key map file!</source>
        <translation>Nie można zapisać ani zmienić pliku mapy klawiszy!</translation>
    </message>
    <message>
        <source>Please check users privileges to write files in this folder:</source>
        <translation>Sprawdź uprawnienia użytkownika do zapisu plików w tym folderze:</translation>
    </message>
</context>
<context>
    <name>startDlg</name>
    <message>
        <source>Quick Start</source>
        <translation>Szybki start</translation>
    </message>
    <message>
        <source>Create new Session</source>
        <translation>Utwórz nową sesję</translation>
    </message>
    <message>
        <source>Open existing Session</source>
        <translation>Otwórz istniejącą sesję</translation>
    </message>
    <message>
        <source>Select working directory...</source>
        <translation>Wybierz folder roboczy...</translation>
    </message>
    <message>
        <source>Show this Dialog on Startup</source>
        <translation>Pokazuj to okno przy uruchomieniu</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Otwórz folder</translation>
    </message>
</context>
<context>
    <name>sessionPropertiesDlg</name>
    <message>
        <source>Session Properties</source>
        <translation>Właściwości sesji</translation>
    </message>
    <message>
        <source>Session Name:</source>
        <translation>Nazwa sesji:</translation>
    </message>
    <message>
        <source>Court ID:</source>
        <translation>ID sądu:</translation>
    </message>
    <message>
        <source>CourtNumber:</source>
        <translation>Numer wydziału:</translation>
    </message>
    <message>
        <source>Rejstrik:</source>
        <translation>Repertorium:</translation>
    </message>
    <message>
        <source>BezneCislo:</source>
        <translation>Numer bieżący:</translation>
    </message>
    <message>
        <source>Rok:</source>
        <translation>Rok:</translation>
    </message>
    <message>
        <source>Upresneni:</source>
        <translation>Uściślenie:</translation>
    </message>
    <message>
        <source>Room:</source>
        <translation>Sala:</translation>
    </message>
    <message>
        <source>Author:</source>
        <translation>Autor:</translation>
    </message>
    <message>
        <source>Created:</source>
        <translation>Utworzono:</translation>
    </message>
    <message>
        <source>Beey transcription enabled:</source>
        <translation>Transkrypcja Beey włączona:</translation>
    </message>
    <message>
        <source>Shared to Beey user:</source>
        <translation>Udostępniono użytkownikowi Beey:</translation>
    </message>
    <message>
        <source>Beey project id(s):</source>
        <translation>ID projektów Beey:</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Tak</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nazwa</translation>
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
        <translation>Usuwanie starych sesji</translation>
    </message>
    <message>
        <source>Session name</source>
        <translation>Nazwa sesji</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Utworzono</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Export Result</source>
        <translation>Wynik eksportu</translation>
    </message>
    <message>
        <source>Delete it</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Deleting selected sessions will make space for: </source>
        <translation>Usunięcie wybranych sesji zwolni miejsce na: </translation>
    </message>
    <message>
        <source>appr. %1 h %2 min of recordings).</source>
        <translation>ok. %1 h %2 min nagrań).</translation>
    </message>
    <message>
        <source>No session selected to be deleted. Would you like to continue?</source>
        <translation>Nie wybrano żadnej sesji do usunięcia. Czy chcesz kontynuować?</translation>
    </message>
    <message>
        <source>Do you really want to delete selected sessions?</source>
        <translation>Czy na pewno chcesz usunąć wybrane sesje?</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Plik rozprawy jest pusty.</translation>
    </message>
    <message>
        <source>The session file is cut short.</source>
        <translation>Plik rozprawy jest obcięty.</translation>
    </message>
    <message>
        <source>The session file is not a session file (damaged or overwritten).</source>
        <translation>Plik rozprawy nie jest plikiem rozprawy (jest uszkodzony lub nadpisany).</translation>
    </message>
    <message>
        <source>The session file holds values that cannot be read.</source>
        <translation>Plik rozprawy zawiera wartości, których nie można odczytać.</translation>
    </message>
    <message>
        <source>The session file is not a regular file.</source>
        <translation>Plik rozprawy nie jest zwykłym plikiem.</translation>
    </message>
    <message>
        <source>The session file is too large to be a session file.</source>
        <translation>Plik rozprawy jest zbyt duży, aby był plikiem rozprawy.</translation>
    </message>
    <message>
        <source>The session file cannot be read.</source>
        <translation>Nie można odczytać pliku rozprawy.</translation>
    </message>
    <message>
        <source>The session %1 cannot be opened.</source>
        <translation>Nie można otworzyć rozprawy %1.</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Otwórz sesję</translation>
    </message>
    <message>
        <source>Sessions in folder:</source>
        <translation>Sesje w folderze:</translation>
    </message>
    <message>
        <source>Cancel scanning</source>
        <translation>Anuluj skanowanie</translation>
    </message>
    <message>
        <source>Updating list...</source>
        <translation>Aktualizacja listy...</translation>
    </message>
    <message>
        <source>Cancelling scan...</source>
        <translation>Anulowanie skanowania...</translation>
    </message>
    <message>
        <source>Open from location...</source>
        <translation>Otwórz z lokalizacji...</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>Ustawienia zaawansowane</translation>
    </message>
    <message>
        <source>Do not look for new sessions when folder changes</source>
        <translation>Nie szukaj nowych sesji przy zmianie folderu</translation>
    </message>
    <message>
        <source>Do not look for primary recordings</source>
        <translation>Nie szukaj nagrań pierwotnych</translation>
    </message>
    <message>
        <source>Look for new sessions in current folder</source>
        <translation>Szukaj nowych sesji w bieżącym folderze</translation>
    </message>
    <message>
        <source>Searching</source>
        <translation>Wyszukiwanie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Szukaj</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtr</translation>
    </message>
    <message>
        <source>Normal sessions</source>
        <translation>Zwykłe sesje</translation>
    </message>
    <message>
        <source>Exported sessions</source>
        <translation>Wyeksportowane sesje</translation>
    </message>
    <message>
        <source>Include sessions in subdirectories</source>
        <translation>Uwzględnij sesje w podfolderach</translation>
    </message>
    <message>
        <source>Show only sessions newer then %1 days</source>
        <translation>Pokaż tylko sesje nowsze niż %1 dni</translation>
    </message>
    <message>
        <source>Session name</source>
        <translation>Nazwa sesji</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Utworzono</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Długość</translation>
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
        <translation>Nowa rozprawa</translation>
    </message>
    <message>
        <source>Some entries are not set correctly! Those are marked with red border...</source>
        <translation>Niektóre pola są wypełnione niepoprawnie! Zaznaczono je czerwoną ramką...</translation>
    </message>
    <message>
        <source>Some special characters have been replaced...</source>
        <translation>Niektóre znaki specjalne zostały zastąpione...</translation>
    </message>
    <message>
        <source>Transcription user identification is not set. Do you really want to continue?</source>
        <translation>Identyfikator użytkownika transkrypcji nie jest ustawiony. Czy na pewno chcesz kontynuować?</translation>
    </message>
    <message>
        <source>Taken from Preferences</source>
        <translation>Pobrano z ustawień</translation>
    </message>
    <message>
        <source>Recordings settings</source>
        <translation>Ustawienia nagrywania</translation>
    </message>
    <message>
        <source>Multitrack recording</source>
        <translation>Nagrywanie wielościeżkowe</translation>
    </message>
    <message>
        <source>Disable unused mikes</source>
        <translation>Wyłącz nieużywane mikrofony</translation>
    </message>
    <message>
        <source>Secret Witness</source>
        <translation>Świadek incognito</translation>
    </message>
    <message>
        <source>Activate SW</source>
        <translation>Włącz świadka incognito</translation>
    </message>
    <message>
        <source>Voice modulation</source>
        <translation>Modulacja głosu</translation>
    </message>
    <message>
        <source>Set Session Name</source>
        <translation>Podaj nazwę rozprawy</translation>
    </message>
    <message>
        <source>Court ID</source>
        <translation>Sąd</translation>
    </message>
    <message>
        <source>Court identification from preferences</source>
        <translation>Oznaczenie sądu z ustawień</translation>
    </message>
    <message>
        <source>CisloSenatu</source>
        <translation>Numer wydziału</translation>
    </message>
    <message>
        <source>Court number</source>
        <translation>Numer wydziału</translation>
    </message>
    <message>
        <source>Rejstrik</source>
        <translation>Repertorium</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Repertorium</translation>
    </message>
    <message>
        <source>Bezne cislo veci</source>
        <translation>Numer sprawy</translation>
    </message>
    <message>
        <source>common number</source>
        <translation>Numer sprawy</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Rok</translation>
    </message>
    <message>
        <source>Year (between 1800 and 2200)</source>
        <translation>Rok (od 1800 do 2200)</translation>
    </message>
    <message>
        <source>Optional text</source>
        <translation>Tekst opcjonalny</translation>
    </message>
    <message>
        <source>Optional, max 10 chars</source>
        <translation>Opcjonalnie, maks. 10 znaków</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>Autor</translation>
    </message>
    <message>
        <source>Author name, max 60 chars</source>
        <translation>Imię i nazwisko autora, maks. 60 znaków</translation>
    </message>
    <message>
        <source>Beey automatic transcription</source>
        <translation>Automatyczna transkrypcja Beey</translation>
    </message>
    <message>
        <source>Enable automatic transcription</source>
        <translation>Włącz automatyczną transkrypcję</translation>
    </message>
    <message>
        <source>User identification:</source>
        <translation>Identyfikacja użytkownika:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Ogólne</translation>
    </message>
    <message>
        <source>User Profiles Directory</source>
        <translation>Folder profili użytkowników</translation>
    </message>
    <message>
        <source>Working Directory</source>
        <translation>Folder roboczy</translation>
    </message>
    <message>
        <source>Imports Directory</source>
        <translation>Folder importów</translation>
    </message>
    <message>
        <source>Autostart import</source>
        <translation>Automatycznie uruchom import</translation>
    </message>
    <message>
        <source>Password Protection of Preferences</source>
        <translation>Ochrona ustawień hasłem</translation>
    </message>
    <message>
        <source>Set Password</source>
        <translation>Ustaw hasło</translation>
    </message>
    <message>
        <source>Log Settings</source>
        <translation>Ustawienia logów</translation>
    </message>
    <message>
        <source>Log Level:</source>
        <translation>Poziom logowania:</translation>
    </message>
    <message>
        <source>Logs Folder:</source>
        <translation>Folder logów:</translation>
    </message>
    <message>
        <source>Auto delete logs older then</source>
        <translation>Automatycznie usuwaj logi starsze niż</translation>
    </message>
    <message>
        <source>months.</source>
        <translation>miesięcy.</translation>
    </message>
    <message>
        <source>Create Hash For Main Record Audio File</source>
        <translation>Utwórz hash głównego pliku audio nagrania</translation>
    </message>
    <message>
        <source>Avoid PC sleep or lock while the app is running</source>
        <translation>Zapobiegaj uśpieniu lub blokadzie PC, gdy aplikacja działa</translation>
    </message>
    <message>
        <source>Automatic markers insert settings</source>
        <translation>Ustawienia automatycznego wstawiania znaczników</translation>
    </message>
    <message>
        <source>Auto insert mark on record start/end</source>
        <translation>Automatycznie wstaw znacznik na początku/końcu nagrania</translation>
    </message>
    <message>
        <source>Auto insert mark on Dictate macro change</source>
        <translation>Automatycznie wstaw znacznik przy zmianie makra Dyktowanie</translation>
    </message>
    <message>
        <source>Creating new session</source>
        <translation>Tworzenie nowej sesji</translation>
    </message>
    <message>
        <source>Enable customization of session author name in new session dialog</source>
        <translation>Zezwól na zmianę nazwy autora w oknie nowej sesji</translation>
    </message>
    <message>
        <source>Auto run mictest when new session is opened and log it</source>
        <translation>Automatycznie uruchom test mikrofonów przy otwarciu nowej sesji i zapisz go w logu</translation>
    </message>
    <message>
        <source>Use external file with mobile mikes definition to detect them and reduce result error</source>
        <translation>Użyj zewnętrznego pliku z definicją mikrofonów mobilnych, aby je rozpoznać i ograniczyć błędy wyniku</translation>
    </message>
    <message>
        <source>A file called MicTestNoErr.txt in Preferences folder can be used to define names for mikes to be considered as external/mobile. These mikes can fail in test as they do not have to be always connected.</source>
        <translation>Plik MicTestNoErr.txt w folderze ustawień może określać nazwy mikrofonów uznawanych za zewnętrzne/mobilne. Te mikrofony mogą nie przejść testu, ponieważ nie muszą być zawsze podłączone.</translation>
    </message>
    <message>
        <source>Room Name:</source>
        <translation>Nazwa sali:</translation>
    </message>
    <message>
        <source>Court ID:</source>
        <translation>ID sądu:</translation>
    </message>
    <message>
        <source>Advanced settings for new session dialog:</source>
        <translation>Zaawansowane ustawienia okna nowej sesji:</translation>
    </message>
    <message>
        <source>MultiTrack Recording</source>
        <translation>Nagrywanie wielościeżkowe</translation>
    </message>
    <message>
        <source>Small Court Hearing</source>
        <translation>Małe posiedzenie</translation>
    </message>
    <message>
        <source>Secret Witness</source>
        <translation>Świadek incognito</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Włączone</translation>
    </message>
    <message>
        <source>Modulated</source>
        <translation>Modulowany</translation>
    </message>
    <message>
        <source>Predefined Channel Names And Colors</source>
        <translation>Predefiniowane nazwy i kolory kanałów</translation>
    </message>
    <message>
        <source>Input Channels</source>
        <translation>Kanały wejściowe</translation>
    </message>
    <message>
        <source>Export Channels</source>
        <translation>Kanały eksportu</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Dodaj</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Zmień nazwę</translation>
    </message>
    <message>
        <source>Set Color</source>
        <translation>Ustaw kolor</translation>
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
        <translation>Wyłączone</translation>
    </message>
    <message>
        <source>Level 1</source>
        <translation>Poziom 1</translation>
    </message>
    <message>
        <source>Level 2</source>
        <translation>Poziom 2</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>Nazwa kanału</translation>
    </message>
    <message>
        <source>Please enter channel name.</source>
        <translation>Wprowadź nazwę kanału.</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Dodaj</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Zmień nazwę</translation>
    </message>
    <message>
        <source>Change Color</source>
        <translation>Zmień kolor</translation>
    </message>
    <message>
        <source>Set New Password</source>
        <translation>Ustaw nowe hasło</translation>
    </message>
    <message>
        <source>New Password:</source>
        <translation>Nowe hasło:</translation>
    </message>
    <message>
        <source>Confirm Password:</source>
        <translation>Potwierdź hasło:</translation>
    </message>
    <message>
        <source>The passwords do not match. The password was not changed.</source>
        <translation>Hasła nie są zgodne. Hasło nie zostało zmienione.</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Wybierz folder</translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Otwórz folder</translation>
    </message>
    <message>
        <source>Profile Folder Change</source>
        <translation>Zmiana folderu profili</translation>
    </message>
    <message>
        <source>This change will take effect after you restart the application. Do you want to continue?</source>
        <translation>Ta zmiana zacznie obowiązywać po ponownym uruchomieniu aplikacji. Czy chcesz kontynuować?</translation>
    </message>
    <message>
        <source>The user profiles folder could not be written to %1.</source>
        <translation>Nie udało się zapisać folderu profili użytkowników do %1.</translation>
    </message>
    <message>
        <source>Export and Transfer</source>
        <translation>Eksport i transfer</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Widok</translation>
    </message>
</context>
<context>
    <name>ViewPrefsDlg</name>
    <message>
        <source>View</source>
        <translation>Widok</translation>
    </message>
    <message>
        <source>User Interface</source>
        <translation>Interfejs użytkownika</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Język:</translation>
    </message>
    <message>
        <source>Show Quick Start Dialog at Startup</source>
        <translation>Pokaż okno szybkiego startu przy uruchomieniu</translation>
    </message>
    <message>
        <source>Show in Mini View after Startup</source>
        <translation>Po uruchomieniu pokaż widok mini</translation>
    </message>
    <message>
        <source>Windows always on top for views: </source>
        <translation>Okna zawsze na wierzchu dla widoków: </translation>
    </message>
    <message>
        <source>Mini View</source>
        <translation>Widok mini</translation>
    </message>
    <message>
        <source>Full View</source>
        <translation>Widok pełny</translation>
    </message>
    <message>
        <source>Number of days in sessions filter:</source>
        <translation>Liczba dni w filtrze sesji:</translation>
    </message>
    <message>
        <source>Disk Space Warning and Auto Delete Old Sessions</source>
        <translation>Ostrzeżenie o miejscu na dysku i automatyczne usuwanie starych sesji</translation>
    </message>
    <message>
        <source>If there is less disk space then for</source>
        <translation>Jeżeli na dysku jest mniej miejsca niż na</translation>
    </message>
    <message>
        <source>hours of recordings</source>
        <translation>godzin nagrań</translation>
    </message>
    <message>
        <source>Make disk space at least for</source>
        <translation>Zwolnij miejsce co najmniej na</translation>
    </message>
    <message>
        <source>hours of recordings.</source>
        <translation>godzin nagrań.</translation>
    </message>
    <message>
        <source>Auto delete description</source>
        <translation>Stare sesje są usuwane od najstarszych, aż na dysku będzie wymagane miejsce.</translation>
    </message>
    <message>
        <source>Display warning and delete old sessions dialog automatically</source>
        <translation>Automatycznie pokaż ostrzeżenie i okno usuwania starych sesji</translation>
    </message>
    <message>
        <source>Auto stop recording if disk space is critically low</source>
        <translation>Automatycznie zatrzymaj nagrywanie przy krytycznie małej ilości miejsca</translation>
    </message>
    <message>
        <source>Missing Signal Settings</source>
        <translation>Ustawienia braku sygnału</translation>
    </message>
    <message>
        <source>Signal Level Below:</source>
        <translation>Poziom sygnału poniżej:</translation>
    </message>
    <message>
        <source>dB longing for:</source>
        <translation>dB przez:</translation>
    </message>
    <message>
        <source>(mm::ss)</source>
        <translation>(mm::ss)</translation>
    </message>
    <message>
        <source>Show error dialog</source>
        <translation>Pokaż okno błędu</translation>
    </message>
    <message>
        <source>Web Browser Path</source>
        <translation>Ścieżka przeglądarki internetowej</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Browser binary not found!!</source>
        <translation>Nie znaleziono programu przeglądarki!!</translation>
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
        <translation>Angielski</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>Czeski</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polski</translation>
    </message>
    <message>
        <source>Language settings changed</source>
        <translation>Zmieniono ustawienia języka</translation>
    </message>
    <message>
        <source>Application restart is require for changes to take effect.</source>
        <translation>Zmiany zaczną obowiązywać po ponownym uruchomieniu aplikacji.</translation>
    </message>
    <message>
        <source>Set Browser Binary</source>
        <translation>Ustaw program przeglądarki</translation>
    </message>
</context>
<context>
    <name>ExportPrefsDlg</name>
    <message>
        <source>Export and Transfer</source>
        <translation>Eksport i transfer</translation>
    </message>
    <message>
        <source>Folders Setings</source>
        <translation>Ustawienia folderów</translation>
    </message>
    <message>
        <source>Local Folder:</source>
        <translation>Folder lokalny:</translation>
    </message>
    <message>
        <source>Network Folder:</source>
        <translation>Folder sieciowy:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Export quality settings</source>
        <translation>Ustawienia jakości eksportu</translation>
    </message>
    <message>
        <source>Output Audio Format:</source>
        <translation>Wyjściowy format dźwięku:</translation>
    </message>
    <message>
        <source>Sample Rate:</source>
        <translation>Częstotliwość próbkowania:</translation>
    </message>
    <message>
        <source>Export Quality:</source>
        <translation>Jakość eksportu:</translation>
    </message>
    <message>
        <source>Bit Depth:</source>
        <translation>Głębia bitowa:</translation>
    </message>
    <message>
        <source>Stereo Export Settings</source>
        <translation>Ustawienia eksportu stereo</translation>
    </message>
    <message>
        <source>Transfer Exported Files:</source>
        <translation>Transfer wyeksportowanych plików:</translation>
    </message>
    <message>
        <source>To Local Folder</source>
        <translation>Do folderu lokalnego</translation>
    </message>
    <message>
        <source>To Network Folder</source>
        <translation>Do folderu sieciowego</translation>
    </message>
    <message>
        <source>Create ISO file</source>
        <translation>Utwórz plik ISO</translation>
    </message>
    <message>
        <source>a</source>
        <translation>a</translation>
    </message>
    <message>
        <source>Burn to CD/DVD</source>
        <translation>Nagraj na CD/DVD</translation>
    </message>
    <message>
        <source>Advanced:</source>
        <translation>Zaawansowane:</translation>
    </message>
    <message>
        <source>Create Hash File</source>
        <translation>Utwórz plik skrótu</translation>
    </message>
    <message>
        <source>Copy Markers File</source>
        <translation>Kopiuj plik znaczników</translation>
    </message>
    <message>
        <source>Avoid ID3 tags (compatibility with old transcription SW)</source>
        <translation>Bez znaczników ID3 (zgodność ze starym oprogramowaniem do transkrypcji)</translation>
    </message>
    <message>
        <source>4 Tracks Export</source>
        <translation>Eksport 4 ścieżek</translation>
    </message>
    <message>
        <source>Create Hash Files</source>
        <translation>Utwórz pliki skrótu</translation>
    </message>
    <message>
        <source>Default Export Settings</source>
        <translation>Domyślne ustawienia eksportu</translation>
    </message>
    <message>
        <source>Auto export session on close</source>
        <translation>Automatycznie eksportuj sesję przy zamknięciu</translation>
    </message>
    <message>
        <source>Set Export Levels and Routings Settings</source>
        <translation>Ustaw poziomy i trasowanie eksportu</translation>
    </message>
    <message>
        <source>Transport Live Mode</source>
        <translation>Tryb transportu na żywo</translation>
    </message>
    <message>
        <source>Time Range Settings</source>
        <translation>Ustawienia zakresu czasu</translation>
    </message>
    <message>
        <source>Adjust Export Levels and Routings Settings</source>
        <translation>Dostosuj poziomy i trasowanie eksportu</translation>
    </message>
    <message>
        <source>Force new audiorender</source>
        <translation>Wymuś ponowne renderowanie dźwięku</translation>
    </message>
    <message>
        <source>* Audio render will be processed again if you change quality settings or routings and levels for mixdown.</source>
        <translation>* Dźwięk zostanie ponownie wyrenderowany, jeśli zmienisz ustawienia jakości lub trasowanie i poziomy miksu.</translation>
    </message>
    <message>
        <source>Advanced settings</source>
        <translation>Ustawienia zaawansowane</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Dźwięk Mp3 (*.mp3)</translation>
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
        <translation>Pokaż okno</translation>
    </message>
    <message>
        <source>Invalid Time Range</source>
        <translation>Nieprawidłowy zakres czasu</translation>
    </message>
    <message>
        <source>Selected time range is invalid. Please select at least 2 s range.</source>
        <translation>Wybrany zakres czasu jest nieprawidłowy. Wybierz zakres co najmniej 2 s.</translation>
    </message>
    <message>
        <source>Start Time: </source>
        <translation>Początek: </translation>
    </message>
    <message>
        <source>End Time: </source>
        <translation>Koniec: </translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Wybierz folder</translation>
    </message>
</context>
<context>
    <name>exportLevelsDlg</name>
    <message>
        <source>Export Levels Settings Dialog</source>
        <translation>Ustawienia poziomów eksportu</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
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
        <translation>Formularz</translation>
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
        <translation>Ustaw głośność kanału: </translation>
    </message>
    <message>
        <source> Left</source>
        <translation> w lewo</translation>
    </message>
    <message>
        <source> Right</source>
        <translation> w prawo</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Środek</translation>
    </message>
    <message>
        <source>Adjust Channel Panorama: </source>
        <translation>Ustaw panoramę kanału: </translation>
    </message>
</context>
<context>
    <name>bancoraMainWnd</name>
    <message>
        <source>MainWindow</source>
        <translation>Okno główne</translation>
    </message>
    <message>
        <source>Switch to micro view</source>
        <translation>Przełącz na widok mikro</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Rozprawa</translation>
    </message>
    <message>
        <source>Import/Open...</source>
        <translation>Importuj/Otwórz...</translation>
    </message>
    <message>
        <source>Recent Sessions</source>
        <translation>Ostatnie rozprawy</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Widok</translation>
    </message>
    <message>
        <source>Transport</source>
        <translation>Transport</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edycja</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opcje</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Pomoc</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Nowa</translation>
    </message>
    <message>
        <source>Ctrl+N</source>
        <translation>Ctrl+N</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Session Properties</source>
        <translation>Właściwości rozprawy</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Save As...</source>
        <translation>Zapisz jako...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Ctrl+F4</source>
        <translation>Ctrl+F4</translation>
    </message>
    <message>
        <source>Export Audio</source>
        <translation>Eksportuj dźwięk</translation>
    </message>
    <message>
        <source>Ctrl+E</source>
        <translation>Ctrl+E</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Zakończ</translation>
    </message>
    <message>
        <source>Session or Export</source>
        <translation>Rozprawa lub eksport</translation>
    </message>
    <message>
        <source>External Audio File</source>
        <translation>Zewnętrzny plik dźwiękowy</translation>
    </message>
    <message>
        <source>DSS/DS2 File</source>
        <translation>Plik DSS/DS2</translation>
    </message>
    <message>
        <source>Clear history</source>
        <translation>Wyczyść historię</translation>
    </message>
    <message>
        <source>Show Quick Start Dialog at Startup</source>
        <translation>Pokaż okno szybkiego startu przy uruchomieniu</translation>
    </message>
    <message>
        <source>Show in Mini View after Startup</source>
        <translation>Po uruchomieniu pokaż widok mini</translation>
    </message>
    <message>
        <source>Mini View is Always On Top</source>
        <translation>Widok mini zawsze na wierzchu</translation>
    </message>
    <message>
        <source>Full View is Always On Top</source>
        <translation>Pełny widok zawsze na wierzchu</translation>
    </message>
    <message>
        <source>Mini View</source>
        <translation>Widok mini</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>Micro View</source>
        <translation>Widok mikro</translation>
    </message>
    <message>
        <source>Ctrl+U</source>
        <translation>Ctrl+U</translation>
    </message>
    <message>
        <source>Delete old sessions dialog</source>
        <translation>Okno usuwania starych rozpraw</translation>
    </message>
    <message>
        <source>Show logs in external application</source>
        <translation>Pokaż logi w zewnętrznej aplikacji</translation>
    </message>
    <message>
        <source>Beey transcription window</source>
        <translation>Okno transkrypcji Beey</translation>
    </message>
    <message>
        <source>Beey Window is Always On Top</source>
        <translation>Okno Beey zawsze na wierzchu</translation>
    </message>
    <message>
        <source>Start Playing</source>
        <translation>Rozpocznij odtwarzanie</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Stop Playing</source>
        <translation>Zatrzymaj odtwarzanie</translation>
    </message>
    <message>
        <source>F6</source>
        <translation>F6</translation>
    </message>
    <message>
        <source>Rewind</source>
        <translation>Przewiń do tyłu</translation>
    </message>
    <message>
        <source>F7</source>
        <translation>F7</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Przewiń do przodu</translation>
    </message>
    <message>
        <source>F8</source>
        <translation>F8</translation>
    </message>
    <message>
        <source>Previous Marker</source>
        <translation>Poprzedni znacznik</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>Next Marker</source>
        <translation>Następny znacznik</translation>
    </message>
    <message>
        <source>F11</source>
        <translation>F11</translation>
    </message>
    <message>
        <source>Insert Marker</source>
        <translation>Wstaw znacznik</translation>
    </message>
    <message>
        <source>F9</source>
        <translation>F9</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Konta</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferencje</translation>
    </message>
    <message>
        <source>Ctrl+,</source>
        <translation>Ctrl+,</translation>
    </message>
    <message>
        <source>Notavi User Manual</source>
        <translation>Podręcznik użytkownika Notavi</translation>
    </message>
    <message>
        <source>Video Manuals</source>
        <translation>Poradniki wideo</translation>
    </message>
    <message>
        <source>About Notavi</source>
        <translation>O programie Notavi</translation>
    </message>
    <message>
        <source>Force Reconnect</source>
        <translation>Wymuś ponowne połączenie</translation>
    </message>
    <message>
        <source>TestFnc1</source>
        <translation>TestFnc1</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normalny</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Pełny ekran</translation>
    </message>
    <message>
        <source>Lock Notes Editor</source>
        <translation>Zablokuj edytor notatek</translation>
    </message>
    <message>
        <source>Ctrl+L</source>
        <translation>Ctrl+L</translation>
    </message>
    <message>
        <source>Prepare for Recording</source>
        <translation>Przygotuj nagrywanie</translation>
    </message>
    <message>
        <source>F4</source>
        <translation>F4</translation>
    </message>
    <message>
        <source>Pause Playing</source>
        <translation>Wstrzymaj odtwarzanie</translation>
    </message>
    <message>
        <source>Start Driver</source>
        <translation>Uruchom sterownik</translation>
    </message>
    <message>
        <source>Stop Driver</source>
        <translation>Zatrzymaj sterownik</translation>
    </message>
    <message>
        <source>Export Levels Dialog</source>
        <translation>Poziomy eksportu</translation>
    </message>
    <message>
        <source>Start Recording</source>
        <translation>Rozpocznij nagrywanie</translation>
    </message>
    <message>
        <source>Pause Recording</source>
        <translation>Wstrzymaj nagrywanie</translation>
    </message>
    <message>
        <source>Stop Recording</source>
        <translation>Zatrzymaj nagrywanie</translation>
    </message>
    <message>
        <source>To Local Folder</source>
        <translation>Do folderu lokalnego</translation>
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
        <translation>Sprawdzanie strumienia audio</translation>
    </message>
    <message>
        <source>Application Closed</source>
        <translation>Aplikacja zamknięta</translation>
    </message>
    <message>
        <source>Initializing Notavi KALX application...</source>
        <translation>Inicjalizacja aplikacji Notavi KALX...</translation>
    </message>
    <message>
        <source>Recording in progress. Are you sure to exit the application?</source>
        <translation>Trwa nagrywanie. Czy na pewno chcesz zamknąć aplikację?</translation>
    </message>
    <message>
        <source>Playback in progress. Are you sure to exit the application?</source>
        <translation>Trwa odtwarzanie. Czy na pewno chcesz zamknąć aplikację?</translation>
    </message>
    <message>
        <source>Session is opened. Are you sure to exit the application?</source>
        <translation>Rozprawa jest otwarta. Czy na pewno chcesz zamknąć aplikację?</translation>
    </message>
    <message>
        <source>Windows Restart Blocked</source>
        <translation>Ponowne uruchomienie Windows zablokowane</translation>
    </message>
    <message>
        <source>Windows Restart Blocked Failed</source>
        <translation>Zablokowanie ponownego uruchomienia Windows nie powiodło się</translation>
    </message>
    <message>
        <source>Interaction not allowed.</source>
        <translation>Interakcja niedozwolona.</translation>
    </message>
    <message>
        <source>Audio stream is OK</source>
        <translation>Strumień audio działa poprawnie</translation>
    </message>
    <message>
        <source>Problems detected. Resetting audio stream...</source>
        <translation>Wykryto problemy. Resetowanie strumienia audio...</translation>
    </message>
    <message>
        <source>Stream OK</source>
        <translation>Audio OK</translation>
    </message>
    <message>
        <source>Restarting...</source>
        <translation>Restart...</translation>
    </message>
    <message>
        <source>Application Start</source>
        <translation>Uruchomienie aplikacji</translation>
    </message>
    <message>
        <source>Session Name</source>
        <translation>Nazwa rozprawy</translation>
    </message>
    <message>
        <source>New Session Created</source>
        <translation>Utworzono nową rozprawę</translation>
    </message>
    <message>
        <source>Opening session failed</source>
        <translation>Otwarcie rozprawy nie powiodło się</translation>
    </message>
    <message>
        <source>Open Session</source>
        <translation>Otwarcie rozprawy</translation>
    </message>
    <message>
        <source>Recording in progress. Are you sure you want to close the session?</source>
        <translation>Trwa nagrywanie. Czy na pewno chcesz zamknąć rozprawę?</translation>
    </message>
    <message>
        <source>Playback in progress. Are you sure you want to close the session?</source>
        <translation>Trwa odtwarzanie. Czy na pewno chcesz zamknąć rozprawę?</translation>
    </message>
    <message>
        <source>Close Session</source>
        <translation>Zamknięcie rozprawy</translation>
    </message>
    <message>
        <source>Automatic export failed</source>
        <translation>Automatyczny eksport nie powiódł się</translation>
    </message>
    <message>
        <source>Recording in progress, cannot rename the session.</source>
        <translation>Trwa nagrywanie, nie można zmienić nazwy rozprawy.</translation>
    </message>
    <message>
        <source>Enter new session description</source>
        <translation>Wprowadź nowy opis rozprawy</translation>
    </message>
    <message>
        <source>No Session open. Please open or create a session from the Session Menu.</source>
        <translation>Żadna rozprawa nie jest otwarta. Otwórz lub utwórz rozprawę z menu Rozprawa.</translation>
    </message>
    <message>
        <source>%1 h %2 m left.</source>
        <translation>Pozostało %1 h %2 min.</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Przerwij</translation>
    </message>
    <message>
        <source>All success</source>
        <translation>Wszystko powiodło się</translation>
    </message>
    <message>
        <source>All supported audio Files</source>
        <translation>Wszystkie obsługiwane pliki dźwiękowe</translation>
    </message>
    <message>
        <source>An error occurred during the export, cannot write to an export file!</source>
        <translation>Podczas eksportu wystąpił błąd, nie można zapisać do pliku eksportu!</translation>
    </message>
    <message>
        <source>An error occurred during the export, disc has been disconnected!</source>
        <translation>Podczas eksportu wystąpił błąd, dysk został odłączony!</translation>
    </message>
    <message>
        <source>An error occurred during the export, disc is full!</source>
        <translation>Podczas eksportu wystąpił błąd, dysk jest pełny!</translation>
    </message>
    <message>
        <source>An error occurred during the recording, disc has been disconnected!</source>
        <translation>Podczas nagrywania wystąpił błąd, dysk został odłączony!</translation>
    </message>
    <message>
        <source>An error occurred during the recording, disc is full!</source>
        <translation>Podczas nagrywania wystąpił błąd, dysk jest pełny!</translation>
    </message>
    <message>
        <source>An unspecified error occurred during the export!</source>
        <translation>Podczas eksportu wystąpił nieokreślony błąd!</translation>
    </message>
    <message>
        <source>An unspecified error occurred during the recording!</source>
        <translation>Podczas nagrywania wystąpił nieokreślony błąd!</translation>
    </message>
    <message>
        <source>Audio File Opened</source>
        <translation>Otwarto plik dźwiękowy</translation>
    </message>
    <message>
        <source>Audio Stream connection lost! Check your connection to KALX.</source>
        <translation>Utracono połączenie strumienia audio! Sprawdź połączenie z KALX.</translation>
    </message>
    <message>
        <source>BR</source>
        <translation>BR</translation>
    </message>
    <message>
        <source>BR reports error: E%1 - target folder is full.</source>
        <translation>Rejestrator zapasowy zgłasza błąd: E%1 - folder docelowy jest pełny.</translation>
    </message>
    <message>
        <source>BR reports error: E1 - target folder not available.</source>
        <translation>Rejestrator zapasowy zgłasza błąd: E1 - folder docelowy jest niedostępny.</translation>
    </message>
    <message>
        <source>BR state: recording</source>
        <translation>Stan rejestratora zapasowego: nagrywanie</translation>
    </message>
    <message>
        <source>BR state: stopped</source>
        <translation>Stan rejestratora zapasowego: zatrzymany</translation>
    </message>
    <message>
        <source>Backup recorder OK</source>
        <translation>Rejestrator zapasowy sprawny</translation>
    </message>
    <message>
        <source>Backup recorder is available but it is in error state.</source>
        <translation>Rejestrator zapasowy jest dostępny, ale jest w stanie błędu.</translation>
    </message>
    <message>
        <source>Backup recorder is not available!</source>
        <translation>Rejestrator zapasowy jest niedostępny!</translation>
    </message>
    <message>
        <source>Beey problem - can not connect to project with response code </source>
        <translation>Problem Beey - nie można połączyć się z projektem, kod odpowiedzi </translation>
    </message>
    <message>
        <source>Beey problem - can not create project with response code </source>
        <translation>Problem Beey - nie można utworzyć projektu, kod odpowiedzi </translation>
    </message>
    <message>
        <source>Beey problem - can not enque project for transcription with code </source>
        <translation>Problem Beey - nie można dodać projektu do kolejki transkrypcji, kod </translation>
    </message>
    <message>
        <source>Beey problem - can not share the project to user with response code </source>
        <translation>Problem Beey - nie można udostępnić projektu użytkownikowi, kod odpowiedzi </translation>
    </message>
    <message>
        <source>Beey problem - reconnecting upload ws for project </source>
        <translation>Problem Beey - ponowne łączenie WS wysyłania dla projektu </translation>
    </message>
    <message>
        <source>Cannot open exported session: </source>
        <translation>Nie można otworzyć wyeksportowanej rozprawy: </translation>
    </message>
    <message>
        <source>Cannot open selected file!</source>
        <translation>Nie można otworzyć wybranego pliku!</translation>
    </message>
    <message>
        <source>Cannot open selected file: </source>
        <translation>Nie można otworzyć wybranego pliku: </translation>
    </message>
    <message>
        <source>Cannot start the program: </source>
        <translation>Nie można uruchomić programu: </translation>
    </message>
    <message>
        <source>Control connection to KALX lost! Check your connection to KALX.</source>
        <translation>Utracono połączenie sterujące z KALX! Sprawdź połączenie z KALX.</translation>
    </message>
    <message>
        <source>DSS/DS2 File</source>
        <translation>Plik DSS/DS2</translation>
    </message>
    <message>
        <source>Delete old sessions - dialog on startup</source>
        <translation>Okno usuwania starych rozpraw - przy uruchomieniu</translation>
    </message>
    <message>
        <source>Delete old sessions - dialog opened manually</source>
        <translation>Okno usuwania starych rozpraw - otwarte ręcznie</translation>
    </message>
    <message>
        <source>Delete old sessions dialog accepted</source>
        <translation>Okno usuwania starych rozpraw zatwierdzone</translation>
    </message>
    <message>
        <source>Delete old sessions dialog rejected</source>
        <translation>Okno usuwania starych rozpraw anulowane</translation>
    </message>
    <message>
        <source>Deleting sessions...</source>
        <translation>Usuwanie rozpraw...</translation>
    </message>
    <message>
        <source>Entered password is not valid!</source>
        <translation>Wprowadzone hasło jest nieprawidłowe!</translation>
    </message>
    <message>
        <source>Export Successfully Finished</source>
        <translation>Eksport zakończony pomyślnie</translation>
    </message>
    <message>
        <source>Export in progress, please wait.</source>
        <translation>Trwa eksport, proszę czekać.</translation>
    </message>
    <message>
        <source>Exported Session Opened</source>
        <translation>Otwarto wyeksportowaną rozprawę</translation>
    </message>
    <message>
        <source>Externally</source>
        <translation> (zewnętrznie)</translation>
    </message>
    <message>
        <source>Failed for: </source>
        <translation>Niepowodzenie dla: </translation>
    </message>
    <message>
        <source>Import DSS/DS2 file failed</source>
        <translation>Import pliku DSS/DS2 nie powiódł się</translation>
    </message>
    <message>
        <source>Importing DSS/DS2 file failed with error:</source>
        <translation>Import pliku DSS/DS2 nie powiódł się z błędem:</translation>
    </message>
    <message>
        <source>Invalid Password</source>
        <translation>Nieprawidłowe hasło</translation>
    </message>
    <message>
        <source>Markers could not be saved to the file: </source>
        <translation>Nie można zapisać znaczników do pliku: </translation>
    </message>
    <message>
        <source>Mic Test Finished</source>
        <translation>Test mikrofonów zakończony</translation>
    </message>
    <message>
        <source>Mic Test Started</source>
        <translation>Test mikrofonów rozpoczęty</translation>
    </message>
    <message>
        <source>Multichannel export</source>
        <translation>Eksport wielokanałowy</translation>
    </message>
    <message>
        <source>No connection to KALX! Click the button to reconnect.</source>
        <translation>Brak połączenia z KALX! Kliknij przycisk, aby połączyć ponownie.</translation>
    </message>
    <message>
        <source>No signal in all tracks problem detected! Please check KALX status.</source>
        <translation>Wykryto problem: brak sygnału na wszystkich ścieżkach! Sprawdź stan KALX.</translation>
    </message>
    <message>
        <source>Open DSS/DS2 audio file...</source>
        <translation>Otwórz plik dźwiękowy DSS/DS2...</translation>
    </message>
    <message>
        <source>Open audio file...</source>
        <translation>Otwórz plik dźwiękowy...</translation>
    </message>
    <message>
        <source>Open/Import...</source>
        <translation>Otwórz/Importuj...</translation>
    </message>
    <message>
        <source>PC connected to KALX</source>
        <translation>Komputer połączony z KALX</translation>
    </message>
    <message>
        <source>Playback in progress, cannot open Preferences.</source>
        <translation>Trwa odtwarzanie, nie można otworzyć preferencji.</translation>
    </message>
    <message>
        <source>Please Enter Your Password:</source>
        <translation>Wprowadź hasło:</translation>
    </message>
    <message>
        <source>Preferences Are Locked</source>
        <translation>Preferencje są zablokowane</translation>
    </message>
    <message>
        <source>Preferences Fail to Open</source>
        <translation>Nie udało się otworzyć preferencji</translation>
    </message>
    <message>
        <source>Preferences Opened</source>
        <translation>Otwarto preferencje</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>REC</translation>
    </message>
    <message>
        <source>Reconnecting beey sockets</source>
        <translation>Ponowne łączenie gniazd Beey</translation>
    </message>
    <message>
        <source>Recording in progress, cannot open Preferences.</source>
        <translation>Trwa nagrywanie, nie można otworzyć preferencji.</translation>
    </message>
    <message>
        <source>Recording in progress, cannot start export.</source>
        <translation>Trwa nagrywanie, nie można rozpocząć eksportu.</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>STOP</translation>
    </message>
    <message>
        <source>Server messages:</source>
        <translation>Komunikaty serwera:</translation>
    </message>
    <message>
        <source>Session is opened. Are you sure to close it and open the new one?</source>
        <translation>Rozprawa jest otwarta. Czy na pewno chcesz ją zamknąć i otworzyć nową?</translation>
    </message>
    <message>
        <source>Sessions and exports</source>
        <translation>Rozprawy i eksporty</translation>
    </message>
    <message>
        <source>Switch to normal window</source>
        <translation>Przełącz na normalne okno</translation>
    </message>
    <message>
        <source>Switch to small window</source>
        <translation>Przełącz na małe okno</translation>
    </message>
    <message>
        <source>There is no audio to export, the session audio file is empty.</source>
        <translation>Brak dźwięku do eksportu, plik dźwiękowy rozprawy jest pusty.</translation>
    </message>
    <message>
        <source>To Delete: </source>
        <translation>Do usunięcia: </translation>
    </message>
    <message>
        <source>Unable to delete some of the sessions:</source>
        <translation>Nie można usunąć niektórych rozpraw:</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Nieznany błąd</translation>
    </message>
    <message>
        <source>Upload socket to Beey is reconnecting...</source>
        <translation>Gniazdo wysyłania do Beey łączy się ponownie...</translation>
    </message>
</context>
<context>
    <name>delayedStartDlg</name>
    <message>
        <source>Delayed Start</source>
        <translation>Opóźniony start</translation>
    </message>
    <message>
        <source>Start Immediately</source>
        <translation>Uruchom natychmiast</translation>
    </message>
</context>
<context>
    <name>CVTXDelayedStartDlg</name>
    <message numerus="yes">
        <source>Delayed start enabled. Application will start in %n seconds.</source>
        <translation>
            <numerusform>Opóźniony start jest włączony. Aplikacja uruchomi się za %n sekundę.</numerusform>
            <numerusform>Opóźniony start jest włączony. Aplikacja uruchomi się za %n sekundy.</numerusform>
            <numerusform>Opóźniony start jest włączony. Aplikacja uruchomi się za %n sekund.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Another instance of the </source>
        <translation>Inna instancja aplikacji </translation>
    </message>
    <message>
        <source> application is already running!</source>
        <translation> jest już uruchomiona!</translation>
    </message>
</context>
<context>
    <name>CVTXBancoraTrackScrollWdg</name>
    <message>
        <source>Set Track Speed: </source>
        <translation>Ustaw prędkość ścieżki: </translation>
    </message>
    <message>
        <source>Set Track Position: </source>
        <translation>Ustaw pozycję ścieżki: </translation>
    </message>
</context>
<context>
    <name>trackScrollWdg</name>
    <message>
        <source>Form</source>
        <translation>Formularz</translation>
    </message>
    <message>
        <source>Set Track Position</source>
        <translation>Ustaw pozycję ścieżki</translation>
    </message>
    <message>
        <source>Set Track Speed</source>
        <translation>Ustaw prędkość ścieżki</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraAppLoginDlg</name>
    <message>
        <source>Please enter account name.</source>
        <translation>Wprowadź nazwę konta.</translation>
    </message>
    <message>
        <source>Account already exists, please enter another name.</source>
        <translation>Konto już istnieje, wprowadź inną nazwę.</translation>
    </message>
    <message>
        <source>Are you sure to remove account name %1 ?</source>
        <translation>Czy na pewno chcesz usunąć konto %1?</translation>
    </message>
    <message>
        <source>Entered name can&apos;t contain any of the folowing characters: \ / : * ? &quot; &lt; &gt; |</source>
        <translation>Wprowadzona nazwa nie może zawierać żadnego z następujących znaków: \ / : * ? &quot; &lt; &gt; |</translation>
    </message>
</context>
<context>
    <name>appLoginDlg</name>
    <message>
        <source>Settings</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>Select setting:</source>
        <translation>Wybierz ustawienie:</translation>
    </message>
    <message>
        <source>Create Setting</source>
        <translation>Utwórz ustawienie</translation>
    </message>
    <message>
        <source>Remove Setting</source>
        <translation>Usuń ustawienie</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Zakończ</translation>
    </message>
</context>
<context>
    <name>Veltrix::CVTXBancoraMainWndMini</name>
    <message>
        <source>Small View</source>
        <translation>Mały widok</translation>
    </message>
</context>
<context>
    <name>bancoraMainWndMini</name>
    <message>
        <source>MainWindow</source>
        <translation>Okno główne</translation>
    </message>
    <message>
        <source>Remaining Time</source>
        <translation>Pozostały czas</translation>
    </message>
    <message>
        <source>Recording Time</source>
        <translation>Czas nagrywania</translation>
    </message>
    <message>
        <source>Switch to Normal View</source>
        <translation>Przełącz na widok normalny</translation>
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
        <translation>O programie Notavi</translation>
    </message>
    <message>
        <source>This program uses an open source software under the GNU LGPL v. 2.1 license:</source>
        <translation>Ten program korzysta z oprogramowania open source na licencji GNU LGPL v. 2.1:</translation>
    </message>
    <message>
        <source>&lt;p&gt;LAME MP3 Encoder&lt;br/&gt;https://lame.sourceforge.io&lt;/p&gt;&lt;p&gt;Libsndfile&lt;br/&gt;https://libsndfile.github.io/libsndfile/&lt;/p&gt;&lt;p&gt;Qt UI Framework&lt;br/&gt;https://www.qt.io&lt;/p&gt;&lt;p&gt;TagLib Audio Meta-Data Library&lt;br/&gt;https://taglib.org&lt;/p&gt;&lt;p&gt;SoundTouch Library&lt;br/&gt;https://www.surina.net/soundtouch/&lt;/p&gt;</source>
        <translation>&lt;p&gt;Koder MP3 LAME&lt;br/&gt;https://lame.sourceforge.io&lt;/p&gt;&lt;p&gt;Libsndfile&lt;br/&gt;https://libsndfile.github.io/libsndfile/&lt;/p&gt;&lt;p&gt;Framework interfejsu użytkownika Qt&lt;br/&gt;https://www.qt.io&lt;/p&gt;&lt;p&gt;Biblioteka metadanych audio TagLib&lt;br/&gt;https://taglib.org&lt;/p&gt;&lt;p&gt;Biblioteka SoundTouch&lt;br/&gt;https://www.surina.net/soundtouch/&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.2.1 Licence&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;www&quot;&gt;Licencja GNU LGPL v.2.1&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;www&quot;&gt;GNU LGPL v.3 Licence&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;www&quot;&gt;Licencja GNU LGPL v.3&lt;/a&gt;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Made by Veltrona</source>
        <translation>Wyprodukowane przez Veltrona</translation>
    </message>
    <message>
        <source>, Version: </source>
        <translation>, wersja: </translation>
    </message>
</context>
<context>
    <name>CVTXDiscImage</name>
    <message>
        <source>No optical drive found to burn the disc on.</source>
        <translation>Nie znaleziono napędu optycznego do nagrania płyty.</translation>
    </message>
    <message>
        <source>Several optical drives found and none chosen to burn the disc on.</source>
        <translation>Znaleziono kilka napędów optycznych i żaden nie został wybrany do nagrania płyty.</translation>
    </message>
    <message>
        <source>Choose the drive beside &quot;Burn to CD/DVD&quot; in the export preferences.</source>
        <translation>Wybierz napęd obok &quot;Nagraj na CD/DVD&quot; w ustawieniach eksportu.</translation>
    </message>
    <message>
        <source>The drive %1 is not an optical drive of this computer.</source>
        <translation>Napęd %1 nie jest napędem optycznym tego komputera.</translation>
    </message>
    <message>
        <source>The disc image cannot be read:</source>
        <translation>Nie można odczytać obrazu płyty:</translation>
    </message>
</context>
<context>
    <name>DSSDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Import pliku DSS (DS2)</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Nazwa:</translation>
    </message>
    <message>
        <source>Target folder:</source>
        <translation>Folder docelowy:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Hasło:</translation>
    </message>
    <message>
        <source>* File is encrypted. Plese enter the password.</source>
        <translation>* Plik jest zaszyfrowany. Wprowadź hasło.</translation>
    </message>
    <message>
        <source>Audio properties:</source>
        <translation>Właściwości pliku:</translation>
    </message>
    <message>
        <source>Create description file with marks etc...</source>
        <translation>Utwórz plik opisu ze znacznikami itp.</translation>
    </message>
    <message>
        <source>Start Conversion</source>
        <translation>Rozpocznij konwersję</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>, No Marks in the file</source>
        <translation>, Plik nie zawiera znaczników</translation>
    </message>
    <message>
        <source>File contains %1 marks</source>
        <translation>Plik zawiera %1 znaczników</translation>
    </message>
    <message>
        <source>Select Target Directory</source>
        <translation>Wybierz folder docelowy</translation>
    </message>
    <message>
        <source>The file is encrypted. You should set the password...</source>
        <translation>Plik jest zaszyfrowany. Wprowadź hasło...</translation>
    </message>
    <message>
        <source>Invalid name!</source>
        <translation>Nieprawidłowa nazwa!</translation>
    </message>
    <message>
        <source>Invalid folder path!</source>
        <translation>Nieprawidłowa ścieżka folderu!</translation>
    </message>
    <message>
        <source>Can not create target folder!</source>
        <translation>Nie można utworzyć folderu docelowego!</translation>
    </message>
    <message>
        <source>This file has already been imported. Do you want to open existing imported file or reconvert it?</source>
        <translation>Ten plik został już zaimportowany. Czy chcesz otworzyć istniejący zaimportowany plik, czy przekonwertować go ponownie?</translation>
    </message>
    <message>
        <source>Open Existing</source>
        <translation>Otwórz istniejący</translation>
    </message>
    <message>
        <source>Reconvert</source>
        <translation>Konwertuj ponownie</translation>
    </message>
    <message>
        <source>Import DSS/DS2 - existing file opened</source>
        <translation>Import DSS/DS2 - otwarto istniejący plik</translation>
    </message>
    <message>
        <source>Import DSS/DS2 file succeeded</source>
        <translation>Import pliku DSS/DS2 powiódł się</translation>
    </message>
    <message>
        <source>Import process succeeded.</source>
        <translation>Import zakończył się powodzeniem.</translation>
    </message>
    <message>
        <source>Import DSS/DS2 file failed</source>
        <translation>Import pliku DSS/DS2 nie powiódł się</translation>
    </message>
    <message>
        <source>Importing DSS/DS2 file failed with error:</source>
        <translation>Import pliku DSS/DS2 nie powiódł się z błędem:</translation>
    </message>
</context>
</TS>
