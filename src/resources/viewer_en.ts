<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>AboutDialog</name>
    <message>
        <source>О программе &quot;Просмотр ЭКГ Нелво&quot;</source>
        <translation>About &quot;Nelvo ECG Viewer&quot;</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Просмотрщик ЭКГ Нелво</source>
        <translation>Nelvo ECG Viewer</translation>
    </message>
    <message>
        <source>Версия:</source>
        <translation>Version:</translation>
    </message>
</context>
<context>
    <name>ApplicationCommandVM</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Новый</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>Тест файла</source>
        <translation>File test</translation>
    </message>
    <message>
        <source>База данных</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>Память устройства</source>
        <translation>Device memory</translation>
    </message>
    <message>
        <source>Синхронизация файлов устройства</source>
        <translation>Device file synchronisation</translation>
    </message>
    <message>
        <source>Завершить обследование</source>
        <translation>Finish the study</translation>
    </message>
    <message>
        <source>Экспорт в PDF</source>
        <translation>Export to PDF</translation>
    </message>
    <message>
        <source>Экспорт в MITBIH</source>
        <translation>Export to MITBIH</translation>
    </message>
    <message>
        <source>Экспорт в DICOM</source>
        <translation>Export to DICOM</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Линейка</source>
        <translation>Ruler</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Данные пациента</source>
        <translation>Patient data</translation>
    </message>
    <message>
        <source>Заключение</source>
        <translation>Conclusion</translation>
    </message>
    <message>
        <source>Перерасчёт</source>
        <translation>Recalculation</translation>
    </message>
    <message>
        <source>ВСР</source>
        <translation>HRV</translation>
    </message>
    <message>
        <source>Ритмограмма</source>
        <translation>Rhythmogram</translation>
    </message>
    <message>
        <source>Скатерограмма</source>
        <translation>Scattergram</translation>
    </message>
    <message>
        <source>Гистограмма</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>Калибровка экрана</source>
        <translation>Screen calibration</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Подключение</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Поиск устройств</source>
        <translation>Device search</translation>
    </message>
    <message>
        <source>Регистрация</source>
        <translation>Monitoring</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Остановить</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Очистить всё</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>Фильтр 50 Гц</source>
        <translation>50 Hz filter</translation>
    </message>
    <message>
        <source>Фильтр 60 Гц</source>
        <translation>60 Hz filter</translation>
    </message>
    <message>
        <source>Антитреморный фильтр</source>
        <translation>Anti-tremor filter</translation>
    </message>
    <message>
        <source>Антидрейфовый фильтр</source>
        <translation>Anti-drift filter</translation>
    </message>
</context>
<context>
    <name>ApplicationShell</name>
    <message>
        <source>Несохранённые записи</source>
        <translation>Unsaved records</translation>
    </message>
    <message>
        <source>При прошлом завершении программы записи, не сохранённые в базе данных, были записаны в файлы в папке %1:
%2
Откройте их командой «Открыть».</source>
        <translation>When the program last ended, records that were not stored in the database were written to files in the folder %1:
%2
Open them with the “Open” command.</translation>
    </message>
    <message>
        <source>При прошлом завершении программы записи, не сохранённые в базе данных, были записаны в файлы в нескольких папках:
%1
Откройте их командой «Открыть».</source>
        <translation>When the program last ended, records that were not stored in the database were written to files in several folders:
%1
Open them with the “Open” command.</translation>
    </message>
    <message>
        <source>в папке %1:</source>
        <translation>in the folder %1:</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>База данных недоступна: %1</source>
        <translation>Database unavailable: %1</translation>
    </message>
</context>
<context>
    <name>CompoundDevice</name>
    <message>
        <source>Неизвестная модель</source>
        <translation>Unknown model</translation>
    </message>
    <message>
        <source>Неизвестно</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Данный метод не поддерживается</source>
        <translation>This method is not supported</translation>
    </message>
</context>
<context>
    <name>DBExtendedSearchDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Пациент</source>
        <translation>Patient</translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation>Family name</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Given name</translation>
    </message>
    <message>
        <source>Отчество</source>
        <translation>Middle name</translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation>Birth date</translation>
    </message>
    <message>
        <source>Полис</source>
        <translation>Policy</translation>
    </message>
    <message>
        <source>Дата приёма</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>С:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>По:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Получено от</source>
        <translation>Received from</translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>ЭКГ</source>
        <translation>ECG</translation>
    </message>
    <message>
        <source>Тип кабеля</source>
        <translation>Cable type</translation>
    </message>
    <message>
        <source>Система отведений</source>
        <translation>Lead system</translation>
    </message>
    <message>
        <source>Свойства ЭКГ</source>
        <translation>ECG features</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Не важно</source>
        <translation>Any</translation>
    </message>
    <message>
        <source>Реография</source>
        <translation>Rheography</translation>
    </message>
    <message>
        <source>Кардиостимулятор</source>
        <translation>Pacemaker</translation>
    </message>
    <message>
        <source>Обрывы электродов</source>
        <translation>Electrode breaks</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Сброс параметров</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Не указано</source>
        <translation>Not given</translation>
    </message>
    <message>
        <source>10-проводной</source>
        <translation>10-wire</translation>
    </message>
    <message>
        <source>5-проводной</source>
        <translation>5-wire</translation>
    </message>
    <message>
        <source>3-проводной</source>
        <translation>3-wire</translation>
    </message>
    <message>
        <source>Стандартная</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>По Кабрера</source>
        <translation>Cabrera</translation>
    </message>
    <message>
        <source>По Нэбу</source>
        <translation>Nehb</translation>
    </message>
    <message>
        <source>По Франку</source>
        <translation>Frank</translation>
    </message>
    <message>
        <source>По Слопаку</source>
        <translation>Slopak</translation>
    </message>
    <message>
        <source>Пользовательская</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Не указан</source>
        <translation>Not given</translation>
    </message>
</context>
<context>
    <name>DataBrowserDialog</name>
    <message>
        <source>База данных</source>
        <translation>Database</translation>
    </message>
    <message>
        <source>Расширенный поиск</source>
        <translation>Extended search</translation>
    </message>
    <message>
        <source>Сброс параметров поиска</source>
        <translation>Reset search</translation>
    </message>
    <message>
        <source>Сгенерировать</source>
        <translation>Generate</translation>
    </message>
    <message>
        <source>Укажите PDF-файл для сохранения</source>
        <translation>Choose the PDF file to save</translation>
    </message>
    <message>
        <source>Файлы PDF (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Ошибка при получении данных ЭКГ</source>
        <translation>Error retrieving ECG data</translation>
    </message>
    <message>
        <source>Удалить запись?</source>
        <translation>Delete the record?</translation>
    </message>
    <message>
        <source>Список записей изменился, запись не удалена.</source>
        <translation>The list of records has changed; the record was not deleted.</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Распечатать</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>DemoCompoundDevice</name>
    <message>
        <source>Демо</source>
        <translation>Demo</translation>
    </message>
    <message>
        <source>ФД Нелво</source>
        <translation>FD Nelvo</translation>
    </message>
    <message>
        <source>Демо-режим</source>
        <translation>Demo mode</translation>
    </message>
    <message>
        <source>неизв.</source>
        <translation>unkn.</translation>
    </message>
    <message>
        <source>1.0.0</source>
        <translation>1.0.0</translation>
    </message>
</context>
<context>
    <name>DeviceData</name>
    <message>
        <source>Неизвестно</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>serialnumber</source>
        <translation>serialnumber</translation>
    </message>
    <message>
        <source>devicemodel</source>
        <translation>devicemodel</translation>
    </message>
</context>
<context>
    <name>DeviceFilesDialog</name>
    <message>
        <source>Файлы на устройстве</source>
        <translation>Files on the device</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Во время мониторинга устройство не передаёт список файлов. Остановите мониторинг и откройте это окно снова.</source>
        <translation>The device does not send its file list during monitoring. Stop monitoring and open this window again.</translation>
    </message>
</context>
<context>
    <name>DeviceFilesVM</name>
    <message>
        <source>Невозможно прочитать файл %1</source>
        <translation>Cannot read the file %1</translation>
    </message>
</context>
<context>
    <name>DeviceSearchDialog</name>
    <message>
        <source>Поиск устройств</source>
        <translation>Device search</translation>
    </message>
    <message>
        <source>Найденные устройства</source>
        <translation>Devices found</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Расширенный поиск</source>
        <translation>Advanced search</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Остановить</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>DoctorData</name>
    <message>
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
</context>
<context>
    <name>DravelDevice</name>
    <message>
        <source>Дравел-03</source>
        <translation>Dravel-03</translation>
    </message>
</context>
<context>
    <name>DrawHelpers</name>
    <message>
        <source>сек</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Врач: </source>
        <translation>Doctor: </translation>
    </message>
    <message>
        <source>Стр.</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>из</source>
        <translation>of</translation>
    </message>
    <message>
        <source>Время: </source>
        <translation>Time: </translation>
    </message>
    <message>
        <source>ФИО: </source>
        <translation>Name: </translation>
    </message>
    <message>
        <source>Дата рождения: </source>
        <translation>Date of birth: </translation>
    </message>
    <message>
        <source>ОМС: </source>
        <translation>Policy: </translation>
    </message>
    <message>
        <source>Пол: </source>
        <translation>Sex: </translation>
    </message>
    <message>
        <source>М</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Ж</source>
        <translation>F</translation>
    </message>
    <message>
        <source> Рост: </source>
        <translation> Height: </translation>
    </message>
    <message>
        <source>см</source>
        <translation>cm</translation>
    </message>
    <message>
        <source> Вес: </source>
        <translation> Weight: </translation>
    </message>
    <message>
        <source>кг</source>
        <translation>kg</translation>
    </message>
    <message>
        <source>С: </source>
        <translation>S: </translation>
    </message>
    <message>
        <source>мм/с</source>
        <translation>mm/s</translation>
    </message>
    <message>
        <source> У: </source>
        <translation> G: </translation>
    </message>
    <message>
        <source>мм/мВ</source>
        <translation>mm/mV</translation>
    </message>
    <message>
        <source>Вкл</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Выкл</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>25Гц</source>
        <translation>25Hz</translation>
    </message>
    <message>
        <source>30Гц</source>
        <translation>30Hz</translation>
    </message>
    <message>
        <source>35Гц</source>
        <translation>35Hz</translation>
    </message>
    <message>
        <source>40Гц</source>
        <translation>40Hz</translation>
    </message>
    <message>
        <source>45Гц</source>
        <translation>45Hz</translation>
    </message>
    <message>
        <source>50Гц</source>
        <translation>50Hz</translation>
    </message>
    <message>
        <source>60Гц</source>
        <translation>60Hz</translation>
    </message>
    <message>
        <source>АТ</source>
        <translation>AT</translation>
    </message>
    <message>
        <source>АД</source>
        <translation>AD</translation>
    </message>
    <message>
        <source>КАРДИОСТИМУЛЯТОР! </source>
        <translation>PACEMAKER! </translation>
    </message>
    <message>
        <source>ОБРЫВ ЭЛЕКТРОДОВ! </source>
        <translation>ELECTRODE BREAK! </translation>
    </message>
    <message>
        <source> Тахикардия </source>
        <translation> Tachycardia </translation>
    </message>
    <message>
        <source> Нормокардия </source>
        <translation> Normocardia </translation>
    </message>
    <message>
        <source> Брадикардия </source>
        <translation> Bradycardia </translation>
    </message>
    <message>
        <source>мин</source>
        <translation>min</translation>
    </message>
    <message>
        <source> RR, с</source>
        <translation> RR, s</translation>
    </message>
    <message>
        <source>с</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>ECGDBStorage</name>
    <message>
        <source>База данных открыта только для чтения</source>
        <translation>The database is open read-only</translation>
    </message>
</context>
<context>
    <name>ECGDBTableModel</name>
    <message>
        <source>Получено</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>ФИО</source>
        <translation>Full name</translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation>Date of birth</translation>
    </message>
    <message>
        <source>Полис</source>
        <translation>Insurance policy</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation>Family name</translation>
    </message>
</context>
<context>
    <name>ECGDocumentEditor</name>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>сессия № %1</source>
        <translation>session no. %1</translation>
    </message>
    <message>
        <source>без имени</source>
        <translation>unnamed</translation>
    </message>
</context>
<context>
    <name>ECGGlobalParametersWidget</name>
    <message>
        <source>Глобальные параметры ЭКГ:</source>
        <translation>ECG global parameters:</translation>
    </message>
    <message>
        <source>№ комплекса:</source>
        <translation>ECG complex:</translation>
    </message>
    <message>
        <source>GdP, мс:</source>
        <translation>GdP, ms:</translation>
    </message>
    <message>
        <source>GdQRS, мс:</source>
        <translation>GdQRS, ms:</translation>
    </message>
    <message>
        <source>GdPQ, мс;</source>
        <translation>GdPQ, ms:</translation>
    </message>
    <message>
        <source>GdQT, мс:</source>
        <translation>GdQT, ms:</translation>
    </message>
</context>
<context>
    <name>ECGLocalDBStorage</name>
    <message>
        <source>База данных недоступна: %1</source>
        <translation>Database unavailable: %1</translation>
    </message>
    <message>
        <source>Файл записи находится вне хранилища</source>
        <translation>The record file lies outside the storage</translation>
    </message>
    <message>
        <source>Файл %1 содержит ЭКГ %2, а не %3</source>
        <translation>The file %1 holds ECG %2, not %3</translation>
    </message>
    <message>
        <source>Невозможно определеить текущую организацию пользователя, возможно, пользователь не залогинен</source>
        <translation>Cannot determine the user&apos;s current organisation; perhaps the user is not logged in</translation>
    </message>
    <message>
        <source>Пользователь не авторизован</source>
        <translation>The user is not logged in</translation>
    </message>
    <message>
        <source>Невозможно сохранить файл!</source>
        <translation>Cannot save the file!</translation>
    </message>
    <message>
        <source>Не удалось сохранить ЭКГ!</source>
        <translation>Could not save the ECG!</translation>
    </message>
    <message>
        <source>Не удалось получить ЭКГ</source>
        <translation>Could not get the ECG</translation>
    </message>
    <message>
        <source>ЭКГ %1 не существует!</source>
        <translation>ECG %1 does not exist!</translation>
    </message>
    <message>
        <source>Попытка удалить несуществующую ЭКГ!</source>
        <translation>Attempt to remove an ECG that does not exist!</translation>
    </message>
    <message>
        <source>Не удалось удалить ЭКГ!</source>
        <translation>Could not remove the ECG!</translation>
    </message>
    <message>
        <source>Ошибка при получении данных ЭКГ</source>
        <translation>Error retrieving ECG data</translation>
    </message>
    <message>
        <source>Программа уже запущена с этой базой данных</source>
        <translation>The program is already running with this database</translation>
    </message>
    <message>
        <source>Базу данных использует программа на другом компьютере: %1</source>
        <translation>The database is used by the program on another computer: %1</translation>
    </message>
    <message>
        <source>База данных открыта только для чтения: %1</source>
        <translation>The database is open for reading only: %1</translation>
    </message>
    <message>
        <source>База данных недоступна: прерванная запись в ней не отменена, а блокировка папки данных не взята: %1
%2</source>
        <translation>Database unavailable: an interrupted write in it has not been rolled back, and the data folder&apos;s lock is not held: %1
%2</translation>
    </message>
</context>
<context>
    <name>ECGMetaData</name>
    <message>
        <source>включен</source>
        <translation>on</translation>
    </message>
    <message>
        <source>выключен</source>
        <translation>off</translation>
    </message>
    <message>
        <source>КОПИЯ</source>
        <translation>COPY</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Режим</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Скорость</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>мм/с</source>
        <translation>mm/s</translation>
    </message>
    <message>
        <source>Чувствительность</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>мм/мВ</source>
        <translation>mm/mV</translation>
    </message>
    <message>
        <source>Набор отведений:</source>
        <translation>Lead system:</translation>
    </message>
    <message>
        <source>Фильтр: 50/60 Гц:</source>
        <translation>Filter 50/60 Hz:</translation>
    </message>
    <message>
        <source>Фильтр АТ</source>
        <translation>AT filter</translation>
    </message>
    <message>
        <source>Гц</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Фильтр АД</source>
        <translation>AD filter</translation>
    </message>
    <message>
        <source>ЛПУ</source>
        <translation>Clinic</translation>
    </message>
    <message>
        <source>Врач</source>
        <translation>Doctor</translation>
    </message>
    <message>
        <source>ФИО Пациента</source>
        <translation>Patient name</translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation>Date of birth</translation>
    </message>
    <message>
        <source>Пол</source>
        <translation>Sex</translation>
    </message>
    <message>
        <source>мужской</source>
        <translation>male</translation>
    </message>
    <message>
        <source>женский</source>
        <translation>female</translation>
    </message>
    <message>
        <source>Номер полиса</source>
        <translation>Policy number</translation>
    </message>
    <message>
        <source>Заключение</source>
        <translation>Conclusion</translation>
    </message>
    <message>
        <source>ОМС</source>
        <translation>Policy</translation>
    </message>
    <message>
        <source>вкл</source>
        <translation>on</translation>
    </message>
    <message>
        <source>выкл</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Фильтр 50Гц</source>
        <translation>Filter 50Hz</translation>
    </message>
    <message>
        <source>Фильтр 60Гц</source>
        <translation>Filter 60Hz</translation>
    </message>
    <message>
        <source>АТ</source>
        <translation>AT</translation>
    </message>
    <message>
        <source>АД</source>
        <translation>AD</translation>
    </message>
</context>
<context>
    <name>ECGNotificationVM</name>
    <message>
        <source>Обрыв </source>
        <translation>Lead off </translation>
    </message>
</context>
<context>
    <name>ECGNotifierWidget</name>
    <message>
        <source>L-A-B-E-L&#xa;LABEL</source>
        <translation>NOTIFICATION&#xa;TEXT</translation>
    </message>
</context>
<context>
    <name>ECGRegistrationSettingsVM</name>
    <message>
        <source>5 мм/с</source>
        <translation>5 mm/s</translation>
    </message>
    <message>
        <source>10 мм/с</source>
        <translation>10 mm/s</translation>
    </message>
    <message>
        <source>12.5 мм/с</source>
        <translation>12.5 mm/s</translation>
    </message>
    <message>
        <source>25 мм/с</source>
        <translation>25 mm/s</translation>
    </message>
    <message>
        <source>50 мм/с</source>
        <translation>50 mm/s</translation>
    </message>
    <message>
        <source>2.5 мм/мВ</source>
        <translation>2.5 mm/mV</translation>
    </message>
    <message>
        <source>5 мм/мВ</source>
        <translation>5 mm/mV</translation>
    </message>
    <message>
        <source>10 мм/мВ</source>
        <translation>10 mm/mV</translation>
    </message>
    <message>
        <source>20 мм/мВ</source>
        <translation>20 mm/mV</translation>
    </message>
    <message>
        <source>40 мм/мВ</source>
        <translation>40 mm/mV</translation>
    </message>
    <message>
        <source>10 мм/Ом</source>
        <translation>10 mm/Ohm</translation>
    </message>
    <message>
        <source>100 мм/Ом</source>
        <translation>100 mm/Ohm</translation>
    </message>
    <message>
        <source>3 сек</source>
        <translation>3 s</translation>
    </message>
    <message>
        <source>8 сек</source>
        <translation>8 s</translation>
    </message>
    <message>
        <source>10 сек</source>
        <translation>10 s</translation>
    </message>
    <message>
        <source>16 сек</source>
        <translation>16 s</translation>
    </message>
    <message>
        <source>24 сек</source>
        <translation>24 s</translation>
    </message>
    <message>
        <source>4 RR</source>
        <translation>4 RR</translation>
    </message>
    <message>
        <source>не огр.</source>
        <translation>unlimited</translation>
    </message>
</context>
<context>
    <name>EcgWarningsWidget</name>
    <message>
        <source>Обнаружен кардиостимулятор</source>
        <translation>Pacemaker detected</translation>
    </message>
    <message>
        <source>Обрыв электродов</source>
        <translation>Electrode break</translation>
    </message>
    <message>
        <source>Обнаружена аритмия</source>
        <translation>Arrhythmia detected</translation>
    </message>
</context>
<context>
    <name>ECLegacyFileFormat</name>
    <message>
        <source>Файлы старого формата (*.ecg)</source>
        <translation>Old format files (*.ecg)</translation>
    </message>
</context>
<context>
    <name>ECXFileFormat</name>
    <message>
        <source>Файлы Зелк (*.ecx)</source>
        <translation>Zelk files (*.ecx)</translation>
    </message>
</context>
<context>
    <name>ECZFileFormat</name>
    <message>
        <source>Файлы Паск (*.ecz)</source>
        <translation>Pask files (*.ecz)</translation>
    </message>
</context>
<context>
    <name>EcgBasicParametersWidget</name>
    <message>
        <source>Результаты измерений</source>
        <translation>Measurement results</translation>
    </message>
    <message>
        <source>ЧСС, уд/мин.:</source>
        <translation>HR, bpm:</translation>
    </message>
    <message>
        <source>RRMin, мс:</source>
        <translation>RRmin, ms:</translation>
    </message>
    <message>
        <source>RRMax, мс:</source>
        <translation>RRMax, ms:</translation>
    </message>
    <message>
        <source>RRср, мс:</source>
        <translation>RRavg, ms:</translation>
    </message>
    <message>
        <source>dRR, мс:</source>
        <translation>dRR, ms:</translation>
    </message>
    <message>
        <source>RRmin/max:</source>
        <translation>RRmin/max</translation>
    </message>
    <message>
        <source>Частота дыхания, ед/мин:</source>
        <translation>Respiration rate, units/min</translation>
    </message>
    <message>
        <source>Угол наклона зубца P, град:</source>
        <translation>P peak angle, deg:</translation>
    </message>
    <message>
        <source>Угол наклона оси QRS, град:</source>
        <translation>QRS angle, deg:</translation>
    </message>
    <message>
        <source>Угол наклона зубца T, град:</source>
        <translation>T peak angle, deg:</translation>
    </message>
</context>
<context>
    <name>EcgBufferHelpers</name>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>мВ</source>
        <translation>mV</translation>
    </message>
    <message>
        <source>пак</source>
        <translation>fr</translation>
    </message>
</context>
<context>
    <name>EcgParametersDataWidget</name>
    <message>
        <source>Локальные параметры ЭКГ:</source>
        <translation>ECG local parameters:</translation>
    </message>
    <message>
        <source>Отведение:</source>
        <translation>ECG Lead:</translation>
    </message>
</context>
<context>
    <name>FFProtoBLEConnection</name>
    <message>
        <source>Соединение с устройством закрыто</source>
        <translation>The connection to the device is closed</translation>
    </message>
    <message>
        <source>Ошибка устройства: %1</source>
        <translation>Device error: %1</translation>
    </message>
    <message>
        <source>Контроллер устройства не найден</source>
        <translation>The device controller was not found</translation>
    </message>
    <message>
        <source>Ошибка подключения: служба BLE не обнаружена</source>
        <translation>Connection error: the BLE service was not found</translation>
    </message>
    <message>
        <source>Некорректно указана служба!</source>
        <translation>The service is given incorrectly!</translation>
    </message>
    <message>
        <source>Не найдена указанная характеристика</source>
        <translation>The given characteristic was not found</translation>
    </message>
    <message>
        <source>Не найден дескриптор настройки указанной характеристики</source>
        <translation>The configuration descriptor of the given characteristic was not found</translation>
    </message>
    <message>
        <source>Ошибка службы: %1</source>
        <translation>Service error: %1</translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation>The device does not respond</translation>
    </message>
</context>
<context>
    <name>FFProtoDeviceConnection</name>
    <message>
        <source>Ошибка открытия устройства</source>
        <translation>Error opening the device</translation>
    </message>
    <message>
        <source>Ошибка устройства: </source>
        <translation>Device error: </translation>
    </message>
</context>
<context>
    <name>FFProtoUDPConnection</name>
    <message>
        <source>Ошибка открытия устройства</source>
        <translation>Error opening the device</translation>
    </message>
</context>
<context>
    <name>FoundDevicesWidget</name>
    <message>
        <source>Подключить</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Модель</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Авто</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>LANAdvancedSearchDialog</name>
    <message>
        <source>Расширенный поиск по сети</source>
        <translation>Advanced network search</translation>
    </message>
    <message>
        <source>Начальный IP-адрес</source>
        <translation>Start IP address</translation>
    </message>
    <message>
        <source>Конечный IP-адрес</source>
        <translation>End IP address</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LANAdvancedSearchVM</name>
    <message>
        <source>Неправильный начальный адрес</source>
        <translation>Invalid start address</translation>
    </message>
    <message>
        <source>Неправильный конечный адрес</source>
        <translation>Invalid end address</translation>
    </message>
</context>
<context>
    <name>LeadSystems</name>
    <message>
        <source>Стандартная</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>по Нэбу</source>
        <translation>Nehb</translation>
    </message>
    <message>
        <source>по Франку</source>
        <translation>Frank</translation>
    </message>
    <message>
        <source>по Слопаку</source>
        <translation>Slopak</translation>
    </message>
    <message>
        <source>по Кабреру</source>
        <translation>Cabrera</translation>
    </message>
    <message>
        <source>по выбору</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Не указана</source>
        <translation>Not given</translation>
    </message>
</context>
<context>
    <name>LegacySerialDevice</name>
    <message>
        <source>Файл %1 не найден</source>
        <translation>File %1 was not found</translation>
    </message>
    <message>
        <source>Неверный список файлов</source>
        <translation>Invalid file list</translation>
    </message>
    <message>
        <source>Ошибка открытия устройства</source>
        <translation>Error opening the device</translation>
    </message>
    <message>
        <source>Устройство отключено</source>
        <translation>The device is disconnected</translation>
    </message>
    <message>
        <source>Недопустимое имя файла</source>
        <translation>Invalid file name</translation>
    </message>
    <message>
        <source>Устройство не подключено</source>
        <translation>The device is not connected</translation>
    </message>
    <message>
        <source>Устройство занято</source>
        <translation>The device is busy</translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation>The device does not respond</translation>
    </message>
    <message>
        <source>Ошибка устройства: </source>
        <translation>Device error: </translation>
    </message>
</context>
<context>
    <name>MainViewerToolbar</name>
    <message>
        <source>Усиление</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Скорость ленты</source>
        <translation>Paper speed</translation>
    </message>
    <message>
        <source>Коэфф. resp</source>
        <translation>Resp. coeff.</translation>
    </message>
    <message>
        <source>Длит. записи</source>
        <translation>Rec. length</translation>
    </message>
    <message>
        <source>Зазор</source>
        <translation>Gap</translation>
    </message>
    <message>
        <source>Фильтры</source>
        <translation>Filters</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>Main window</translation>
    </message>
    <message>
        <source>ЭКГ мониторинг</source>
        <translation>ECG monitoring</translation>
    </message>
    <message>
        <source>Анализ ВСР</source>
        <translation>HRV analysis</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Сервис</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Отведения</source>
        <translation>Leads</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Масштаб:</source>
        <translation>Scale:</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>200%</source>
        <translation>200%</translation>
    </message>
    <message>
        <source>300%</source>
        <translation>300%</translation>
    </message>
    <message>
        <source>400%</source>
        <translation>400%</translation>
    </message>
    <message>
        <source>Отведение: %1</source>
        <translation>Lead: %1</translation>
    </message>
    <message>
        <source>мВ</source>
        <translation>mV</translation>
    </message>
    <message>
        <source>мОм</source>
        <translation>mOhm</translation>
    </message>
    <message>
        <source>%1%</source>
        <translation>%1%</translation>
    </message>
    <message>
        <source>Остановите регистрацию, чтобы открыть запись</source>
        <translation>Stop the recording to open a record</translation>
    </message>
    <message>
        <source>Инструменты</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>Информация</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Сессия</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>Индикаторы</source>
        <translation>Indicators</translation>
    </message>
    <message>
        <source>Редактор метаданных</source>
        <translation>Metadata editor</translation>
    </message>
    <message>
        <source>Отчёт</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>Пациент</source>
        <translation>Patient</translation>
    </message>
    <message>
        <source>Данные пациента</source>
        <translation>Patient data</translation>
    </message>
    <message>
        <source>Результаты измерений</source>
        <translation>Measurement results</translation>
    </message>
    <message>
        <source>X: %1 сек</source>
        <translation>X: %1 s</translation>
    </message>
    <message>
        <source>%1 сек</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 мВ</source>
        <translation>%1 mV</translation>
    </message>
    <message>
        <source>Новое обследование</source>
        <translation>New study</translation>
    </message>
    <message>
        <source>обсл.№ %1 Дата: %2 Пациент: %3</source>
        <translation>Study No. %1 Date: %2 Patient: %3</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Остановите мониторинг, чтобы открыть запись</source>
        <translation>Stop monitoring to open a record</translation>
    </message>
</context>
<context>
    <name>MainWindowDevices</name>
    <message>
        <source>Требуется запуск с правами администратора</source>
        <translation>Administrator rights are required</translation>
    </message>
    <message>
        <source>Для корректной работы устройства&#xa;требуется применение настроек&#xa;с правами администратора&#xa;После перезапуска повторите попытку подключения</source>
        <translation>For the device to work correctly,&#xa;settings must be applied&#xa;with administrator rights.&#xa;Connect again after the restart.</translation>
    </message>
    <message>
        <source>Устройство не настроено</source>
        <translation>The device is not configured</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Ошибка синхронизации</source>
        <translation>Synchronisation error</translation>
    </message>
    <message>
        <source>Невозможно скачать файл с устройства</source>
        <translation>Cannot download the file from the device</translation>
    </message>
    <message>
        <source>Невозможно прочитать файл %1</source>
        <translation>Cannot read the file %1</translation>
    </message>
    <message>
        <source>Возникли проблемы с настрокой данного устройства&#xa;Оно может работать некорректно</source>
        <translation>Setting up this device ran into problems&#xa;It may not work correctly</translation>
    </message>
    <message>
        <source>Синхронизация</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>Синхронизация файлов завершена</source>
        <translation>File synchronisation finished</translation>
    </message>
</context>
<context>
    <name>MainWindowPrompts</name>
    <message>
        <source>Сохранить изменения в записи «%1»?</source>
        <translation>Save the changes to the record “%1”?</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Не сохранять</source>
        <translation>Don&apos;t save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MirvanData</name>
    <message>
        <source>нормальная ЭОС</source>
        <translation>normal electrical axis</translation>
    </message>
    <message>
        <source>резкое отклонение ЭОС</source>
        <translation>extreme axis deviation</translation>
    </message>
    <message>
        <source>отклонение вправо</source>
        <translation>right axis deviation</translation>
    </message>
    <message>
        <source>нормально-левая ЭОС</source>
        <translation>normal-left electrical axis</translation>
    </message>
    <message>
        <source>отклонение влево</source>
        <translation>left axis deviation</translation>
    </message>
    <message>
        <source>  Результаты авторазметки  </source>
        <translation>  Automatic marking results  </translation>
    </message>
    <message>
        <source>  Амплитуды на основе автоанализа [мкВ]  </source>
        <translation>  Amplitudes from the automatic analysis [µV]  </translation>
    </message>
    <message>
        <source>  Интервалы на основе автоанализа [мс]  </source>
        <translation>  Intervals from the automatic analysis [ms]  </translation>
    </message>
    <message>
        <source>код диагноза: </source>
        <translation>diagnosis code: </translation>
    </message>
    <message>
        <source>ПРЕДВАРИТЕЛЬНОЕ ЗАКЛЮЧЕНИЕ:</source>
        <translation>PRELIMINARY CONCLUSION:</translation>
    </message>
    <message>
        <source>Оси [град]:</source>
        <translation>Axes [deg]:</translation>
    </message>
    <message>
        <source>  Амплитуды [мкВ]  </source>
        <translation>  Amplitudes [µV]  </translation>
    </message>
    <message>
        <source>  Интервалы [мс]  </source>
        <translation>  Intervals [ms]  </translation>
    </message>
</context>
<context>
    <name>NelvoFileFormat</name>
    <message>
        <source>ddMMyyyy</source>
        <translation>ddMMyyyy</translation>
    </message>
    <message>
        <source>ddMMyyyyhhmmss</source>
        <translation>ddMMyyyyhhmmss</translation>
    </message>
    <message>
        <source>Файлы ЭКГ Nelvo (*.vecg *.decg *.gecg *.iecg)</source>
        <translation>Nelvo ECG files (*.vecg *.decg *.gecg *.iecg)</translation>
    </message>
</context>
<context>
    <name>PatientDataWidget</name>
    <message>
        <source>Данные пациента</source>
        <translation>Patient data</translation>
    </message>
    <message>
        <source>Номер полиса</source>
        <translation>Insurance policy number</translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation>Family name</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Given name</translation>
    </message>
    <message>
        <source>Отчество</source>
        <translation>Middle name</translation>
    </message>
    <message>
        <source>Пол</source>
        <translation>Sex</translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation>Date of birth</translation>
    </message>
    <message>
        <source>Рост, см</source>
        <translation>Height, cm</translation>
    </message>
    <message>
        <source>Вес, кг</source>
        <translation>Weight, kg</translation>
    </message>
    <message>
        <source>Препараты</source>
        <translation>Medication</translation>
    </message>
    <message>
        <source>Мужчина</source>
        <translation>Male</translation>
    </message>
    <message>
        <source>Женщина</source>
        <translation>Female</translation>
    </message>
</context>
<context>
    <name>PatientRecord</name>
    <message>
        <source>М</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Ж</source>
        <translation>F</translation>
    </message>
</context>
<context>
    <name>PQParametersWidget</name>
    <message>
        <source>№ комплекса</source>
        <translation>Complex ID:</translation>
    </message>
    <message>
        <source>Амплитуды</source>
        <translation>Amplitudes</translation>
    </message>
    <message>
        <source>aP, мВ:</source>
        <translation>aP, mv:</translation>
    </message>
    <message>
        <source>aP&apos;, мВ:</source>
        <translation>aPh, mv:</translation>
    </message>
    <message>
        <source>Интервалы</source>
        <translation>Intervals</translation>
    </message>
    <message>
        <source>dP, мс:</source>
        <translation>dP, ms:</translation>
    </message>
    <message>
        <source>dP&apos;, мс:</source>
        <translation>dP', ms:</translation>
    </message>
    <message>
        <source>интервал PQ, мс:</source>
        <translation>PQ interval, ms:</translation>
    </message>
    <message>
        <source>сегмент PQ, мс:</source>
        <translation>PQ segment, ms:</translation>
    </message>
</context>
<context>
    <name>PaskDevice</name>
    <message>
        <source>Паскер-02</source>
        <translation>Pasker-02</translation>
    </message>
</context>
<context>
    <name>PasswordChangeDialog</name>
    <message>
        <source>Изменение пароля пользователя</source>
        <translation>Change user password</translation>
    </message>
    <message>
        <source>Старый пароль</source>
        <translation>Old password</translation>
    </message>
    <message>
        <source>Новый пароль</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Неправильный пароль</source>
        <translation>Wrong password</translation>
    </message>
</context>
<context>
    <name>PrintChannelList</name>
    <message>
        <source>+I</source>
        <translation>+I</translation>
    </message>
    <message>
        <source>+II</source>
        <translation>+II</translation>
    </message>
    <message>
        <source>+III</source>
        <translation>+III</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>КОНЕЦ ФАЙЛА</source>
        <translation>END OF FILE</translation>
    </message>
</context>
<context>
    <name>QRSParametersWidget</name>
    <message>
        <source>№ комплекса</source>
        <translation>Complex Id:</translation>
    </message>
    <message>
        <source>Амплитуды</source>
        <translation>Amplitudes</translation>
    </message>
    <message>
        <source>aQ, мВ:</source>
        <translation>aQ, mv:</translation>
    </message>
    <message>
        <source>ar, мВ:</source>
        <translation>ar, mv:</translation>
    </message>
    <message>
        <source>ar&apos;, мВ:</source>
        <translation>ar', mv:</translation>
    </message>
    <message>
        <source>aR, мВ:</source>
        <translation>aR, mv:</translation>
    </message>
    <message>
        <source>as&apos;, мВ:</source>
        <translation>as', mv:</translation>
    </message>
    <message>
        <source>aS, мВ:</source>
        <translation>aS, mv:</translation>
    </message>
    <message>
        <source>Интервалы</source>
        <translation>Intervals</translation>
    </message>
    <message>
        <source>dQ, мс:</source>
        <translation>dQ, ms:</translation>
    </message>
    <message>
        <source>QRS, мс:</source>
        <translation>QRS, ms:</translation>
    </message>
    <message>
        <source>dr, мс:</source>
        <translation>dr, ms:</translation>
    </message>
    <message>
        <source>dr&apos;, мс:</source>
        <translation>dr', ms:</translation>
    </message>
    <message>
        <source>ds, мс:</source>
        <translation>ds, ms:</translation>
    </message>
    <message>
        <source>ds&apos;, мс:</source>
        <translation>ds', ms:</translation>
    </message>
    <message>
        <source>dS, мс:</source>
        <translation>dS, ms:</translation>
    </message>
</context>
<context>
    <name>QuonECGSettings</name>
    <message>
        <source>3 пров.</source>
        <translation>3 wires</translation>
    </message>
    <message>
        <source>5 пров.</source>
        <translation>5 wires</translation>
    </message>
    <message>
        <source>10 пров.</source>
        <translation>10 wires</translation>
    </message>
    <message>
        <source>3 секунды</source>
        <translation>3 seconds</translation>
    </message>
    <message>
        <source>4 секунды</source>
        <translation>4 seconds</translation>
    </message>
    <message>
        <source>6 секунд</source>
        <translation>6 seconds</translation>
    </message>
    <message>
        <source>8 секунд</source>
        <translation>8 seconds</translation>
    </message>
    <message>
        <source>10 секунд</source>
        <translation>10 seconds</translation>
    </message>
    <message>
        <source>16 секунд</source>
        <translation>16 seconds</translation>
    </message>
    <message>
        <source>24 секунды</source>
        <translation>24 seconds</translation>
    </message>
    <message>
        <source>4RR интервала</source>
        <translation>4 RR intervals</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>1 секунда</source>
        <translation>1 second</translation>
    </message>
    <message>
        <source>2 секунды</source>
        <translation>2 seconds</translation>
    </message>
    <message>
        <source>по кнопке</source>
        <translation>by button</translation>
    </message>
    <message>
        <source>по таймеру</source>
        <translation>by timer</translation>
    </message>
    <message>
        <source>аритмия</source>
        <translation>arrhythmia</translation>
    </message>
    <message>
        <source>пробы</source>
        <translation>tests</translation>
    </message>
    <message>
        <source>25Гц</source>
        <translation>25Hz</translation>
    </message>
    <message>
        <source>30Гц</source>
        <translation>30Hz</translation>
    </message>
    <message>
        <source>35Гц</source>
        <translation>35Hz</translation>
    </message>
    <message>
        <source>40Гц</source>
        <translation>40Hz</translation>
    </message>
    <message>
        <source>45Гц</source>
        <translation>45Hz</translation>
    </message>
</context>
<context>
    <name>QuonixDevice</name>
    <message>
        <source>Квоникс</source>
        <translation>Quonix</translation>
    </message>
    <message>
        <source>Соединение с устройством закрыто</source>
        <translation>The connection to the device is closed</translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation>The device does not respond</translation>
    </message>
</context>
<context>
    <name>QwtControlPulseGraph</name>
    <message>
        <source>QwtPlotCanvas { background : white; }</source>
        <translation>QwtPlotCanvas { background : white; }</translation>
    </message>
    <message>
        <source>%1 Ом</source>
        <translation>%1 Ohm</translation>
    </message>
</context>
<context>
    <name>QwtMeasureShapeWidget</name>
    <message>
        <source>Courier New</source>
        <translation>Courier New</translation>
    </message>
    <message>
        <source>Длина</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Ширина</source>
        <translation>Width</translation>
    </message>
</context>
<context>
    <name>QwtPaperGraph</name>
    <message>
        <source>QwtPlotCanvas { background : white; }</source>
        <translation>QwtPlotCanvas { background : white; }</translation>
    </message>
</context>
<context>
    <name>QwtRulerOverlay</name>
    <message>
        <source>%1 = %2 %3</source>
        <translation>%1 = %2 %3</translation>
    </message>
    <message>
        <source>dR</source>
        <translation>dR</translation>
    </message>
    <message>
        <source>мОм</source>
        <translation>mOhm</translation>
    </message>
    <message>
        <source>dV</source>
        <translation>dV</translation>
    </message>
    <message>
        <source>мВ</source>
        <translation>mV</translation>
    </message>
    <message>
        <source>dt = %1 мсек</source>
        <translation>dt = %1 ms</translation>
    </message>
</context>
<context>
    <name>QwtShapeWidget</name>
    <message>
        <source>QwtPlotCanvas { background : white; }</source>
        <translation>QwtPlotCanvas { background : white; }</translation>
    </message>
</context>
<context>
    <name>SessionInfoWidget</name>
    <message>
        <source>Сессия №</source>
        <translation>Session No.</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>ФИО</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Возраст</source>
        <translation>Age</translation>
    </message>
    <message>
        <source>Пол</source>
        <translation>Sex</translation>
    </message>
    <message>
        <source>М</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Ж</source>
        <translation>F</translation>
    </message>
</context>
<context>
    <name>STParametersWidget</name>
    <message>
        <source>№ комплекса</source>
        <translation>Complex Id</translation>
    </message>
    <message>
        <source>Амплитуды</source>
        <translation>Amplitudes</translation>
    </message>
    <message>
        <source>aST в т. J+20 мс, мВ:</source>
        <translation>aST at J+20 ms, mv:</translation>
    </message>
    <message>
        <source>aST в т. J+60 мс, мВ:</source>
        <translation>aST at J+60 ms, mv:</translation>
    </message>
    <message>
        <source>aST в т. J+80 мс, мВ:</source>
        <translation>aST at J+80 ms, mv:</translation>
    </message>
    <message>
        <source>aT, мВ:</source>
        <translation>aT, mv:</translation>
    </message>
    <message>
        <source>aT&apos;, мВ:</source>
        <translation>aT', mv:</translation>
    </message>
    <message>
        <source>aT+, мВ:</source>
        <translation>aT+, mv:</translation>
    </message>
    <message>
        <source>aT-, мВ:</source>
        <translation>aT-, mv:</translation>
    </message>
    <message>
        <source>Интервалы</source>
        <translation>Intervals</translation>
    </message>
    <message>
        <source>dT, мс:</source>
        <translation>dT, ms:</translation>
    </message>
    <message>
        <source>dT&apos;, мс:</source>
        <translation>dT', ms:</translation>
    </message>
    <message>
        <source>QT, мс:</source>
        <translation>QT, ms:</translation>
    </message>
</context>
<context>
    <name>RecordExports</name>
    <message>
        <source>Невозможно сохранить файл %1</source>
        <translation>Cannot save file %1</translation>
    </message>
    <message>
        <source>Файл %1 не удалось вернуть в прежнее состояние</source>
        <translation>File %1 could not be restored to its earlier state</translation>
    </message>
    <message>
        <source>Укажите PDF-файл для сохранения</source>
        <translation>Choose the PDF file to save</translation>
    </message>
    <message>
        <source>Файлы PDF (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>Укажите заголовок MITBIH для сохранения</source>
        <translation>Choose the MIT-BIH header to save</translation>
    </message>
    <message>
        <source>Заголовки MIT BIH (*.hea)</source>
        <translation>MIT BIH headers (*.hea)</translation>
    </message>
    <message>
        <source>Укажите имя DICOM-файла для сохранения</source>
        <translation>Choose the DICOM file name to save</translation>
    </message>
    <message>
        <source>Файлы DICOM (*.dcm)</source>
        <translation>DICOM files (*.dcm)</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>RecordFileRoads</name>
    <message>
        <source>Невозможно сохранить запись: %1</source>
        <translation>Cannot save the record: %1</translation>
    </message>
    <message>
        <source>База данных не ответила вовремя: запись %1 не сохранена</source>
        <translation>The database did not answer in time: the record %1 is not saved</translation>
    </message>
    <message>
        <source>Невозможно сохранить файл %1</source>
        <translation>Cannot save file %1</translation>
    </message>
    <message>
        <source>Укажите файл для сохранения</source>
        <translation>Choose the file to save</translation>
    </message>
    <message>
        <source>Файлы ЭКГ (*.iecg)</source>
        <translation>ECG files (*.iecg)</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Невозможно прочитать файл %1</source>
        <translation>Cannot read the file %1</translation>
    </message>
    <message>
        <source>Загрузка файла</source>
        <translation>Loading the file</translation>
    </message>
    <message>
        <source>Файл %1 отсутствует в базе данных. Загрузить его в базу данных?</source>
        <translation>The file %1 is not in the database. Load it into the database?</translation>
    </message>
    <message>
        <source>Открыть файл ЭКГ</source>
        <translation>Open ECG File</translation>
    </message>
    <message>
        <source>Сохранение записи…</source>
        <translation>Saving the record…</translation>
    </message>
    <message>
        <source>База данных не ответила вовремя: запись %1 остаётся открытой</source>
        <translation>The database did not answer in time: the record %1 stays open</translation>
    </message>
</context>
<context>
    <name>RecordRecalculation</name>
    <message>
        <source>Анализ не выполнен (код %1): %2</source>
        <translation>Analysis not performed (code %1): %2</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>SampleRecorder</name>
    <message>
        <source>Запись не сохранена в базе данных: %1
Она откроется несохранённой, когда мониторинг закончится.</source>
        <translation>The recording was not stored in the database: %1
It opens, unsaved, when monitoring ends.</translation>
    </message>
    <message>
        <source>Запись не сохранена в базе данных: %1
Открытая запись не заменена: новая запись отложена. Она откроется вместо нового обследования, а при закрытии окна программа спросит о ней.</source>
        <translation>The recording was not stored in the database: %1
The open record was not replaced: the new recording is set aside. It opens in place of the next new study, and closing the window asks about it.</translation>
    </message>
    <message>
        <source>Запись %1 не сохранена в базе данных и отложена. Она откроется вместо нового обследования, а при закрытии окна программа спросит о ней.</source>
        <translation>The recording %1 is not stored in the database and is set aside. It opens in place of the next new study, and closing the window asks about it.</translation>
    </message>
    <message>
        <source>Невозможно сохранить файл!</source>
        <translation>Cannot save the file!</translation>
    </message>
    <message>
        <source>Запись не сохранена в базе данных: %1
Она остаётся открытой несохранённой: сохраните её ещё раз или в файл.</source>
        <translation>The recording was not stored in the database: %1
It stays open, unsaved: save it again or to a file.</translation>
    </message>
</context>
<context>
    <name>SaveFileChoice</name>
    <message>
        <source>Файл %1 уже существует. Заменить его?</source>
        <translation>The file %1 already exists. Do you want to replace it?</translation>
    </message>
    <message>
        <source>Файлы %1 уже существуют. Заменить их?</source>
        <translation>The files %1 already exist. Do you want to replace them?</translation>
    </message>
</context>
<context>
    <name>ScreenCalibrationDialog</name>
    <message>
        <source>Калибровка экрана</source>
        <translation>Screen calibration</translation>
    </message>
    <message>
        <source>Приложите линейку к экрану и укажите размеры фигуры в миллиметрах</source>
        <translation>Hold a ruler to the screen and enter the size of the figure in millimetres</translation>
    </message>
    <message>
        <source>Размеры данной фигуры должны быть 100 x 100 мм</source>
        <translation>This figure must measure 100 x 100 mm</translation>
    </message>
    <message>
        <source>Плотность пикселей</source>
        <translation>Pixel density</translation>
    </message>
    <message>
        <source>Длина, мм</source>
        <translation>Length, mm</translation>
    </message>
    <message>
        <source>Ширина, мм</source>
        <translation>Width, mm</translation>
    </message>
    <message>
        <source>%1 пикс/мм</source>
        <translation>%1 px/mm</translation>
    </message>
    <message>
        <source>Размеры данной фигуры должны быть %1 x %2 мм</source>
        <translation>This figure should measure %1 x %2 mm</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Общие настройки
 программы</source>
        <translation>General program
 settings</translation>
    </message>
    <message>
        <source>Настройки сетей</source>
        <translation>Network settings</translation>
    </message>
    <message>
        <source>Настройки ЭКГ</source>
        <translation>ECG Settings</translation>
    </message>
    <message>
        <source>Дополнительные
настройки прибора</source>
        <translation>Additional device
settings</translation>
    </message>
    <message>
        <source>Настройка учётных
записей</source>
        <translation>Account settings</translation>
    </message>
    <message>
        <source>Состояние устройства</source>
        <translation>Device status</translation>
    </message>
    <message>
        <source>Общие настройки программы</source>
        <translation>General program settings</translation>
    </message>
    <message>
        <source>Язык интерфейса</source>
        <translation>UI Language</translation>
    </message>
    <message>
        <source>Период автосохранения, мин.:</source>
        <translation>Autosave period, min.:</translation>
    </message>
    <message>
        <source>Загружать ПО ЭКГ при старте</source>
        <translation>Load ECG Software on start</translation>
    </message>
    <message>
        <source>Расположение базы данных ЭКГ</source>
        <translation>ECG database location</translation>
    </message>
    <message>
        <source>databaseAddress</source>
        <translation>Database address</translation>
    </message>
    <message>
        <source>databasePort</source>
        <translation>Database port</translation>
    </message>
    <message>
        <source>organization</source>
        <translation>Organization</translation>
    </message>
    <message>
        <source>Сохранять ЭКГ на этом компьютере</source>
        <translation>Save the ECG on this computer</translation>
    </message>
    <message>
        <source>Расположение папки для сохранения ЭКГ</source>
        <translation>ECG saving folder location</translation>
    </message>
    <message>
        <source>Обзор</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Имя сети</source>
        <translation>Network name</translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>Имя сети Bluetooth</source>
        <translation>Bluetooth network name</translation>
    </message>
    <message>
        <source>Пароль сети Bluetooth</source>
        <translation>Bluetooth network password</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Сохранение сетей Wi-Fi</source>
        <translation>Wi-Fi network saving</translation>
    </message>
    <message>
        <source>Номер сети для сохранения</source>
        <translation>Network number for saving</translation>
    </message>
    <message>
        <source>Тип шифрования</source>
        <translation>Type of encryption</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Маска</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>Шлюз</source>
        <translation>Gate</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Набор отведений</source>
        <translation>Lead system</translation>
    </message>
    <message>
        <source>Настройка графиков ЭКГ</source>
        <translation>ECG graphics settings</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>II</source>
        <translation>II</translation>
    </message>
    <message>
        <source>III</source>
        <translation>III</translation>
    </message>
    <message>
        <source>aVR</source>
        <translation>aVR</translation>
    </message>
    <message>
        <source>aVL</source>
        <translation>aVL</translation>
    </message>
    <message>
        <source>aVF</source>
        <translation>aVF</translation>
    </message>
    <message>
        <source>V1</source>
        <translation>V1</translation>
    </message>
    <message>
        <source>V2</source>
        <translation>V2</translation>
    </message>
    <message>
        <source>V3</source>
        <translation>V3</translation>
    </message>
    <message>
        <source>V4</source>
        <translation>V4</translation>
    </message>
    <message>
        <source>V5</source>
        <translation>V5</translation>
    </message>
    <message>
        <source>V6</source>
        <translation>V6</translation>
    </message>
    <message>
        <source>Resp</source>
        <translation>Resp</translation>
    </message>
    <message>
        <source>Демо режим</source>
        <translation>Demo mode</translation>
    </message>
    <message>
        <source>Упреждение</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>Цвет фона</source>
        <translation>Background color</translation>
    </message>
    <message>
        <source>Цвет сетки</source>
        <translation>Grid color</translation>
    </message>
    <message>
        <source>Пользовательский набор отведений</source>
        <translation>User lead system</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation>&gt;&gt;</translation>
    </message>
    <message>
        <source>&lt;&lt;</source>
        <translation>&lt;&lt;</translation>
    </message>
    <message>
        <source>Дополнительные настройки прибора</source>
        <translation>Additional device settings</translation>
    </message>
    <message>
        <source>Наименование ЛПУ</source>
        <translation>Organization name</translation>
    </message>
    <message>
        <source>Инв. № прибора в ЛПУ</source>
        <translation>Inventory number of the device in the Organization</translation>
    </message>
    <message>
        <source>Настройка пользовательского пароля</source>
        <translation>User password settings</translation>
    </message>
    <message>
        <source>Записать настройки в прибор</source>
        <translation>Save settings to device</translation>
    </message>
    <message>
        <source>Сброс к заводским настройкам</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <source>Настройка учётных записей и безопасности</source>
        <translation>Setting up accounts and security</translation>
    </message>
    <message>
        <source>Требовать пароль для входа в учётную запись</source>
        <translation>Require a password to log in to your account</translation>
    </message>
    <message>
        <source>Блокировать программу после бездействия</source>
        <translation>Block the program after inactivity</translation>
    </message>
    <message>
        <source>Создание и редактирование учётных записей</source>
        <translation>Creating and editing accounts</translation>
    </message>
    <message>
        <source>Добавить учётную запись</source>
        <translation>Add account</translation>
    </message>
    <message>
        <source>ФИО</source>
        <translation>Full name</translation>
    </message>
    <message>
        <source>Получить</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>-aVR</source>
        <translation>-aVR</translation>
    </message>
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
        <source>Ant</source>
        <translation>Ant</translation>
    </message>
    <message>
        <source>Dor</source>
        <translation>Dor</translation>
    </message>
    <message>
        <source>Inf</source>
        <translation>Inf</translation>
    </message>
    <message>
        <source>Русский</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Английский</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Локально</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>На сервере</source>
        <translation>Remote</translation>
    </message>
    <message>
        <source>Без пароля</source>
        <translation>Without password</translation>
    </message>
    <message>
        <source>Никогда</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>10 секунд</source>
        <translation>10 seconds</translation>
    </message>
    <message>
        <source>20 секунд</source>
        <translation>20 seconds</translation>
    </message>
    <message>
        <source>30 секунд</source>
        <translation>30 seconds</translation>
    </message>
    <message>
        <source>Стандартная</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>По Кабрера</source>
        <translation>Cabrera</translation>
    </message>
    <message>
        <source>По Небу</source>
        <translation>Neb</translation>
    </message>
    <message>
        <source>Пользовательская</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Не указана</source>
        <translation>Not specified</translation>
    </message>
    <message>
        <source>По Франку</source>
        <translation>Frank</translation>
    </message>
    <message>
        <source>По Слопаку</source>
        <translation>Slopak</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
</context>
<context>
    <name>SQLiteECGDatabaseService</name>
    <message>
        <source>файл базы данных пуст, а в хранилище есть файлы записей</source>
        <translation>the database file is empty, but the storage holds record files</translation>
    </message>
    <message>
        <source>файла базы данных нет, а в хранилище есть файлы записей</source>
        <translation>the database file is missing, but the storage holds record files</translation>
    </message>
    <message>
        <source>файла базы данных нет, а папку файлов записей не удалось просмотреть</source>
        <translation>the database file is missing, and the folder of record files could not be listed</translation>
    </message>
    <message>
        <source>файл базы данных пуст, а папку файлов записей не удалось просмотреть</source>
        <translation>the database file is empty, and the folder of record files could not be listed</translation>
    </message>
    <message>
        <source>файл базы данных не удалось проверить, а хранилище записей не пусто или не просматривается</source>
        <translation>the database file could not be looked at, and the record storage is not empty or cannot be listed</translation>
    </message>
</context>
<context>
    <name>StudyDataWidget</name>
    <message>
        <source>Заключение</source>
        <translation>Conclusion</translation>
    </message>
</context>
<context>
    <name>VrastCommandConverter</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>подключено</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>неправильный пароль</source>
        <translation>wrong password</translation>
    </message>
    <message>
        <source>слабый сигнал</source>
        <translation>weak signal</translation>
    </message>
    <message>
        <source>Не подключено</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>50 Гц</source>
        <translation>50 Hz</translation>
    </message>
    <message>
        <source>60 Гц</source>
        <translation>60 Hz</translation>
    </message>
    <message>
        <source>АТ</source>
        <translation>AT</translation>
    </message>
    <message>
        <source>АД</source>
        <translation>AD</translation>
    </message>
    <message>
        <source>Название устройства</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Firmware version</translation>
    </message>
    <message>
        <source>Название ЛПУ</source>
        <translation>Medical institution</translation>
    </message>
    <message>
        <source>Инвентарный номер</source>
        <translation>Inventory number</translation>
    </message>
    <message>
        <source>Заряд батареи</source>
        <translation>Battery charge</translation>
    </message>
    <message>
        <source>Напряжение батареи</source>
        <translation>Battery voltage</translation>
    </message>
    <message>
        <source>Ток батареи</source>
        <translation>Battery current</translation>
    </message>
    <message>
        <source>Оригинальная батарея</source>
        <translation>Genuine battery</translation>
    </message>
    <message>
        <source>Батарея заряжается</source>
        <translation>Battery charging</translation>
    </message>
    <message>
        <source>Bluetooth включен</source>
        <translation>Bluetooth on</translation>
    </message>
    <message>
        <source>Имя bluetooth</source>
        <translation>Bluetooth name</translation>
    </message>
    <message>
        <source>MAC-адрес bluetooth</source>
        <translation>Bluetooth MAC address</translation>
    </message>
    <message>
        <source>MAC-адрес подключенного устройства</source>
        <translation>MAC address of the connected device</translation>
    </message>
    <message>
        <source>Состояние WI-FI</source>
        <translation>Wi-Fi state</translation>
    </message>
    <message>
        <source>Точка доступа</source>
        <translation>Access point</translation>
    </message>
    <message>
        <source>IP-Адрес</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>MAC-Адрес</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>Кол-во файлов</source>
        <translation>Number of files</translation>
    </message>
    <message>
        <source>Фильтры</source>
        <translation>Filters</translation>
    </message>
</context>
<context>
    <name>VrastPacketConnection</name>
    <message>
        <source>неизв.</source>
        <translation>unkn.</translation>
    </message>
</context>
<context>
    <name>VrastPacketDevice</name>
    <message>
        <source>Загрузка файлов не поддерживается</source>
        <translation>File download is not supported</translation>
    </message>
    <message>
        <source>Удаление файлов не поддерживается</source>
        <translation>File removal is not supported</translation>
    </message>
</context>
<context>
    <name>ZelkDevice</name>
    <message>
        <source>Зелк-01</source>
        <translation>Zelk-01</translation>
    </message>
</context>
<context>
    <name>print_form</name>
    <message>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Имя файла</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>Термопринтер</source>
        <translation>Thermal printer</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>PDF-файл</source>
        <translation>PDF file</translation>
    </message>
    <message>
        <source>Режим печати:</source>
        <translation>Print mode:</translation>
    </message>
    <message>
        <source>1x12</source>
        <translation>1x12</translation>
    </message>
    <message>
        <source>2x6</source>
        <translation>2x6</translation>
    </message>
    <message>
        <source>4x3</source>
        <translation>4x3</translation>
    </message>
    <message>
        <source>Скорость ленты, мм/с:</source>
        <translation>Paper speed, mm/s:</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>12,5</source>
        <translation>12.5</translation>
    </message>
    <message>
        <source>25</source>
        <translation>25</translation>
    </message>
    <message>
        <source>50</source>
        <translation>50</translation>
    </message>
    <message>
        <source>Усиление, мм/мВ:</source>
        <translation>Gain, mm/mV:</translation>
    </message>
    <message>
        <source>2,5</source>
        <translation>2.5</translation>
    </message>
    <message>
        <source>20</source>
        <translation>20</translation>
    </message>
    <message>
        <source>40</source>
        <translation>40</translation>
    </message>
    <message>
        <source>Коэффициент Resp, мм/Ом</source>
        <translation>Resp coefficient, mm/Ohm</translation>
    </message>
    <message>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <source>Опции для печати:</source>
        <translation>Print options:</translation>
    </message>
    <message>
        <source>QR-код</source>
        <translation>QR code</translation>
    </message>
    <message>
        <source>Ритмограмма</source>
        <translation>Rhythmogram</translation>
    </message>
    <message>
        <source>Заголовок</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>Гистограмма</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>Графики ЭКГ</source>
        <translation>ECG plots</translation>
    </message>
    <message>
        <source>Скаттерограмма</source>
        <translation>Scattergram</translation>
    </message>
    <message>
        <source>Измерения</source>
        <translation>Measurements</translation>
    </message>
    <message>
        <source>ТКЦ</source>
        <translation>TCC</translation>
    </message>
    <message>
        <source>Заключение</source>
        <translation>Conclusion</translation>
    </message>
    <message>
        <source>Авторазметка</source>
        <translation>Automatic analysis</translation>
    </message>
    <message>
        <source>Отмена печати</source>
        <translation>Cancel printing</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>printform</name>
    <message>
        <source>загружено </source>
        <translation>loaded </translation>
    </message>
    <message>
        <source> отсчетов, </source>
        <translation> samples, </translation>
    </message>
    <message>
        <source> сек, </source>
        <translation> s, </translation>
    </message>
    <message>
        <source> RR.</source>
        <translation> RR.</translation>
    </message>
    <message>
        <source>Устройство:</source>
        <translation>Device:</translation>
    </message>
    <message>
        <source>Система отведений</source>
        <translation>Lead system</translation>
    </message>
    <message>
        <source>Пациент: </source>
        <translation>Patient: </translation>
    </message>
    <message>
        <source>ОМС: </source>
        <translation>Insurance: </translation>
    </message>
    <message>
        <source>ЛПУ: </source>
        <translation>Clinic: </translation>
    </message>
    <message>
        <source>Заключение: </source>
        <translation>Conclusion: </translation>
    </message>
    <message>
        <source>ОБНАРУЖЕН КАРДИОСТИМУЛЯТОР!</source>
        <translation>PACEMAKER DETECTED!</translation>
    </message>
    <message>
        <source>ОБНАРУЖЕН ОБРЫВ ЭЛЕКТРОДОВ!</source>
        <translation>ELECTRODE WIRE BREAK DETECTED!</translation>
    </message>
    <message>
        <source>не выбран</source>
        <translation>not selected</translation>
    </message>
    <message>
        <source>Выбор принтера:</source>
        <translation>Choose a printer:</translation>
    </message>
    <message>
        <source>Выбран термопринтер</source>
        <translation>Thermal printer selected</translation>
    </message>
    <message>
        <source>USB: </source>
        <translation>USB: </translation>
    </message>
    <message>
        <source>Выбран PDF-файл</source>
        <translation>PDF file selected</translation>
    </message>
    <message>
        <source>м</source>
        <translation>m</translation>
    </message>
    <message>
        <source>мм</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>см</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>стр.</source>
        <translation>pp.</translation>
    </message>
    <message>
        <source>ФАЙЛ</source>
        <translation>FILE</translation>
    </message>
    <message>
        <source>Программа печати не найдена: </source>
        <translation>Print program not found: </translation>
    </message>
    <message>
        <source>Печать не завершена за 30 с</source>
        <translation>Printing did not finish in 30 s</translation>
    </message>
    <message>
        <source>Ошибка печати: </source>
        <translation>Printing error: </translation>
    </message>
    <message>
        <source>Гистограмма</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>Скаттерограмма</source>
        <translation>Scattergram</translation>
    </message>
    <message>
        <source>Ритмограмма</source>
        <translation>Rhythmogram</translation>
    </message>
    <message>
        <source>Типичные кардиоциклы</source>
        <translation>Typical cardiac cycles</translation>
    </message>
    <message>
        <source>Не удалось записать PDF-файл: </source>
        <translation>Could not write the PDF file: </translation>
    </message>
    <message>
        <source>Основные параметры:</source>
        <translation>Main parameters:</translation>
    </message>
    <message>
        <source>мс</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>уд./мин</source>
        <translation>bpm</translation>
    </message>
    <message>
        <source>Оси: </source>
        <translation>Axes: </translation>
    </message>
    <message>
        <source>ЗАКЛЮЧЕНИЕ ВРАЧА:</source>
        <translation>PHYSICIAN&apos;S CONCLUSION:</translation>
    </message>
</context>
</TS>
