<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="ru_RU">
<context>
    <name>AboutDialog</name>
    <message>
        <source>О программе &quot;Просмотр ЭКГ Нелво&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Просмотрщик ЭКГ Нелво</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Версия:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ApplicationCommandVM</name>
    <message>
        <source>Настройки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Новый</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тест файла</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>База данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Память устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Синхронизация файлов устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Завершить обследование</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экспорт в PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экспорт в MITBIH</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экспорт в DICOM</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Линейка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные пациента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заключение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Перерасчёт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ВСР</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ритмограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скатерограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Гистограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Калибровка экрана</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>О программе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Подключение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поиск устройств</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Регистрация</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Запись</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Остановить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Очистить всё</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтр 50 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтр 60 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Антитреморный фильтр</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Антидрейфовый фильтр</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ApplicationShell</name>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>База данных недоступна: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CompoundDevice</name>
    <message>
        <source>Неизвестная модель</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Неизвестно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данный метод не поддерживается</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DBExtendedSearchDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пациент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчество</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Полис</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата приёма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>С:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Получено от</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тип кабеля</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Система отведений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Свойства ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Да</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не важно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Реография</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Кардиостимулятор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обрывы электродов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сброс параметров</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не указано</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10-проводной</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5-проводной</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3-проводной</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стандартная</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Кабрера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Нэбу</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Франку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Слопаку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользовательская</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не указан</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DataBrowserDialog</name>
    <message>
        <source>База данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Расширенный поиск</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сброс параметров поиска</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сгенерировать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите PDF-файл для сохранения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка при получении данных ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить запись?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Список записей изменился, запись не удалена.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Распечатать</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DemoCompoundDevice</name>
    <message>
        <source>Демо</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФД Нелво</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Демо-режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неизв.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.0.0</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceData</name>
    <message>
        <source>Неизвестно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>serialnumber</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>devicemodel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceFilesDialog</name>
    <message>
        <source>Файлы на устройстве</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Во время мониторинга устройство не передаёт список файлов. Остановите мониторинг и откройте это окно снова.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceFilesVM</name>
    <message>
        <source>Невозможно прочитать файл %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeviceSearchDialog</name>
    <message>
        <source>Поиск устройств</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Найденные устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Расширенный поиск</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Остановить</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DoctorData</name>
    <message>
        <source>unknown</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DravelDevice</name>
    <message>
        <source>Дравел-03</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DrawHelpers</name>
    <message>
        <source>сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Врач: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стр.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>из</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Время: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФИО: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата рождения: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ОМС: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пол: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>М</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ж</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Рост: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>см</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Вес: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>кг</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>С: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мм/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> У: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мм/мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вкл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выкл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>35Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>40Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>45Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>АТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>АД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>КАРДИОСТИМУЛЯТОР! </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ОБРЫВ ЭЛЕКТРОДОВ! </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Тахикардия </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Нормокардия </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Брадикардия </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> RR, с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>с</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECGDBTableModel</name>
    <message>
        <source>Получено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФИО</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Полис</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECGGlobalParametersWidget</name>
    <message>
        <source>Глобальные параметры ЭКГ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>№ комплекса:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GdP, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GdQRS, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GdPQ, мс;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GdQT, мс:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECGLocalDBStorage</name>
    <message>
        <source>База данных недоступна: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл записи находится вне хранилища</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл %1 содержит ЭКГ %2, а не %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Невозможно определеить текущую организацию пользователя, возможно, пользователь не залогинен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользователь не авторизован</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Невозможно сохранить файл!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось сохранить ЭКГ!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось получить ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ЭКГ %1 не существует!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Попытка удалить несуществующую ЭКГ!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось удалить ЭКГ!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка при получении данных ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа уже запущена с этой базой данных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Базу данных использует программа на другом компьютере: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>База данных открыта только для чтения: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECGMetaData</name>
    <message>
        <source>включен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выключен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>КОПИЯ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скорость</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мм/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Чувствительность</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мм/мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Набор отведений:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтр: 50/60 Гц:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтр АТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтр АД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ЛПУ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Врач</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФИО Пациента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пол</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мужской</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>женский</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер полиса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заключение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ОМС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>вкл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>выкл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтр 50Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтр 60Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>АТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>АД</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECGNotificationVM</name>
    <message>
        <source>Обрыв </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECGNotifierWidget</name>
    <message>
        <source>L-A-B-E-L&#xa;LABEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECGRegistrationSettingsVM</name>
    <message>
        <source>5 мм/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 мм/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12.5 мм/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25 мм/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 мм/с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2.5 мм/мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 мм/мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 мм/мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20 мм/мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>40 мм/мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 мм/Ом</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100 мм/Ом</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4 RR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>не огр.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EcgWarningsWidget</name>
    <message>
        <source>Обнаружен кардиостимулятор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обрыв электродов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обнаружена аритмия</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECLegacyFileFormat</name>
    <message>
        <source>Файлы старого формата (*.ecg)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECXFileFormat</name>
    <message>
        <source>Файлы Зелк (*.ecx)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ECZFileFormat</name>
    <message>
        <source>Файлы Паск (*.ecz)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EcgBasicParametersWidget</name>
    <message>
        <source>Результаты измерений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ЧСС, уд/мин.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RRMin, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RRMax, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RRср, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dRR, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RRmin/max:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Частота дыхания, ед/мин:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Угол наклона зубца P, град:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Угол наклона оси QRS, град:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Угол наклона зубца T, град:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EcgBufferHelpers</name>
    <message>
        <source>мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пак</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EcgParametersDataWidget</name>
    <message>
        <source>Локальные параметры ЭКГ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отведение:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FFProtoBLEConnection</name>
    <message>
        <source>Соединение с устройством закрыто</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка устройства: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Контроллер устройства не найден</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка подключения: служба BLE не обнаружена</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Некорректно указана служба!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не найдена указанная характеристика</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не найден дескриптор настройки указанной характеристики</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка службы: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FFProtoDeviceConnection</name>
    <message>
        <source>Ошибка открытия устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка устройства: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FFProtoUDPConnection</name>
    <message>
        <source>Ошибка открытия устройства</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FoundDevicesWidget</name>
    <message>
        <source>Подключить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Название</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Модель</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Авто</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LANAdvancedSearchDialog</name>
    <message>
        <source>Расширенный поиск по сети</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Начальный IP-адрес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Конечный IP-адрес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LANAdvancedSearchVM</name>
    <message>
        <source>Неправильный начальный адрес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Неправильный конечный адрес</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LeadSystems</name>
    <message>
        <source>Стандартная</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по Нэбу</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по Франку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по Слопаку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по Кабреру</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по выбору</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не указана</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LegacySerialDevice</name>
    <message>
        <source>Файл %1 не найден</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Неверный список файлов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка открытия устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство отключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Недопустимое имя файла</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство не подключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство занято</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка устройства: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainViewerToolbar</name>
    <message>
        <source>Усиление</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скорость ленты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Коэфф. resp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Длит. записи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Зазор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтры</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ЭКГ мониторинг</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Анализ ВСР</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Справка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сервис</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вид</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отведения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выход</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>О программе</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Масштаб:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>200%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>300%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>400%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отведение: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мОм</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Остановите регистрацию, чтобы открыть запись</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Инструменты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Информация</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сессия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Индикаторы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Редактор метаданных</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчёт</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пациент</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Данные пациента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Результаты измерений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X: %1 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 сек</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Новое обследование</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>обсл.№ %1 Дата: %2 Пациент: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Остановите мониторинг, чтобы открыть запись</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindowDevices</name>
    <message>
        <source>Требуется запуск с правами администратора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Для корректной работы устройства&#xa;требуется применение настроек&#xa;с правами администратора&#xa;После перезапуска повторите попытку подключения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство не настроено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка синхронизации</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Невозможно скачать файл с устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Невозможно прочитать файл %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Возникли проблемы с настрокой данного устройства&#xa;Оно может работать некорректно</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Синхронизация</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Синхронизация файлов завершена</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainWindowPrompts</name>
    <message>
        <source>Сохранить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не сохранять</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MirvanData</name>
    <message>
        <source>нормальная ЭОС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>резкое отклонение ЭОС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>отклонение вправо</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>нормально-левая ЭОС</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>отклонение влево</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Результаты авторазметки  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Амплитуды на основе автоанализа [мкВ]  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Интервалы на основе автоанализа [мс]  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>код диагноза: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ПРЕДВАРИТЕЛЬНОЕ ЗАКЛЮЧЕНИЕ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Оси [град]:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Амплитуды [мкВ]  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Интервалы [мс]  </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NelvoFileFormat</name>
    <message>
        <source>ddMMyyyy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ddMMyyyyhhmmss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы ЭКГ Nelvo (*.vecg *.decg *.gecg *.iecg)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PatientDataWidget</name>
    <message>
        <source>Данные пациента</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер полиса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отчество</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пол</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата рождения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Рост, см</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Вес, кг</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Препараты</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Мужчина</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Женщина</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PatientRecord</name>
    <message>
        <source>М</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ж</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PQParametersWidget</name>
    <message>
        <source>№ комплекса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Амплитуды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aP, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aP&apos;, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Интервалы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dP, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dP&apos;, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>интервал PQ, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>сегмент PQ, мс:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PaskDevice</name>
    <message>
        <source>Паскер-02</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PasswordChangeDialog</name>
    <message>
        <source>Изменение пароля пользователя</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Старый пароль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Новый пароль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Неправильный пароль</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PrintChannelList</name>
    <message>
        <source>+I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+II</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+III</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>КОНЕЦ ФАЙЛА</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QRSParametersWidget</name>
    <message>
        <source>№ комплекса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Амплитуды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aQ, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ar, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ar&apos;, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aR, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>as&apos;, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aS, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Интервалы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dQ, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QRS, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dr, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dr&apos;, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ds, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ds&apos;, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dS, мс:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuonECGSettings</name>
    <message>
        <source>3 пров.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 пров.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 пров.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 секунды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4 секунды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6 секунд</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 секунд</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 секунд</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>16 секунд</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24 секунды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4RR интервала</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 секунда</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 секунды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по кнопке</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>по таймеру</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>аритмия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>пробы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>35Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>40Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>45Гц</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QuonixDevice</name>
    <message>
        <source>Квоникс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Соединение с устройством закрыто</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QwtControlPulseGraph</name>
    <message>
        <source>QwtPlotCanvas { background : white; }</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Ом</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QwtMeasureShapeWidget</name>
    <message>
        <source>Courier New</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Длина</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ширина</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QwtPaperGraph</name>
    <message>
        <source>QwtPlotCanvas { background : white; }</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QwtRulerOverlay</name>
    <message>
        <source>%1 = %2 %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мОм</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мВ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dt = %1 мсек</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QwtShapeWidget</name>
    <message>
        <source>QwtPlotCanvas { background : white; }</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SessionInfoWidget</name>
    <message>
        <source>Сессия №</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дата</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФИО</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Возраст</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пол</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>М</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ж</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>STParametersWidget</name>
    <message>
        <source>№ комплекса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Амплитуды</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aST в т. J+20 мс, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aST в т. J+60 мс, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aST в т. J+80 мс, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aT, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aT&apos;, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aT+, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aT-, мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Интервалы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dT, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dT&apos;, мс:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QT, мс:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordExports</name>
    <message>
        <source>Невозможно сохранить файл %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл %1 не удалось вернуть в прежнее состояние</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите PDF-файл для сохранения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите заголовок MITBIH для сохранения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заголовки MIT BIH (*.hea)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите имя DICOM-файла для сохранения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы DICOM (*.dcm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordFileRoads</name>
    <message>
        <source>Невозможно сохранить файл %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Укажите файл для сохранения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы ЭКГ (*.iecg)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Невозможно прочитать файл %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Загрузка файла</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файл %1 отсутствует в базе данных. Загрузить его в базу данных?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Открыть файл ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранение записи…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>База данных не ответила вовремя: запись %1 остаётся открытой</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordRecalculation</name>
    <message>
        <source>Анализ не выполнен (код %1): %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SampleRecorder</name>
    <message>
        <source>Невозможно сохранить файл!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SaveFileChoice</name>
    <message>
        <source>Файл %1 уже существует. Заменить его?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Файлы %1 уже существуют. Заменить их?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScreenCalibrationDialog</name>
    <message>
        <source>Калибровка экрана</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Приложите линейку к экрану и укажите размеры фигуры в миллиметрах</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Размеры данной фигуры должны быть 100 x 100 мм</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Плотность пикселей</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Длина, мм</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ширина, мм</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 пикс/мм</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Размеры данной фигуры должны быть %1 x %2 мм</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Общие настройки
 программы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки сетей</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дополнительные
настройки прибора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройка учётных
записей</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Состояние устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Общие настройки программы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Язык интерфейса</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Период автосохранения, мин.:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Загружать ПО ЭКГ при старте</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Расположение базы данных ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>databaseAddress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>databasePort</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>organization</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранять ЭКГ на этом компьютере</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Расположение папки для сохранения ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обзор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя сети</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя сети Bluetooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пароль сети Bluetooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранение сетей Wi-Fi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Номер сети для сохранения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Тип шифрования</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Маска</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Шлюз</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Набор отведений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройка графиков ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>II</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>III</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aVR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aVL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aVF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Демо режим</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Упреждение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Цвет фона</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Цвет сетки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользовательский набор отведений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&gt;&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;&lt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Дополнительные настройки прибора</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Наименование ЛПУ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Инв. № прибора в ЛПУ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройка пользовательского пароля</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Записать настройки в прибор</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Сброс к заводским настройкам</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройка учётных записей и безопасности</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Требовать пароль для входа в учётную запись</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Блокировать программу после бездействия</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Создание и редактирование учётных записей</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Добавить учётную запись</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФИО</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Получить</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-aVR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inf</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Русский</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Английский</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Локально</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>На сервере</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Без пароля</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Никогда</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10 секунд</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20 секунд</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>30 секунд</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Стандартная</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Кабрера</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Небу</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пользовательская</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не указана</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Франку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>По Слопаку</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SQLiteECGDatabaseService</name>
    <message>
        <source>файл базы данных пуст, а в хранилище есть файлы записей</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>файла базы данных нет, а в хранилище есть файлы записей</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StudyDataWidget</name>
    <message>
        <source>Заключение</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VrastCommandConverter</name>
    <message>
        <source>Да</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Нет</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>подключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>неправильный пароль</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>слабый сигнал</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не подключено</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>60 Гц</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>АТ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>АД</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Название устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Серийный номер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Название ЛПУ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Инвентарный номер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заряд батареи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Напряжение батареи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ток батареи</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Оригинальная батарея</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Батарея заряжается</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bluetooth включен</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя bluetooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC-адрес bluetooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC-адрес подключенного устройства</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Состояние WI-FI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Точка доступа</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP-Адрес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC-Адрес</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Кол-во файлов</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Фильтры</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VrastPacketConnection</name>
    <message>
        <source>неизв.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VrastPacketDevice</name>
    <message>
        <source>Загрузка файлов не поддерживается</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Удаление файлов не поддерживается</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ZelkDevice</name>
    <message>
        <source>Зелк-01</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>print_form</name>
    <message>
        <source>Печать</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Имя файла</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Термопринтер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF-файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Режим печати:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1x12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2x6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4x3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скорость ленты, мм/с:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12,5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>25</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Усиление, мм/мВ:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2,5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>20</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>40</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Коэффициент Resp, мм/Ом</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Опции для печати:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>QR-код</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ритмограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заголовок</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Гистограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Графики ЭКГ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скаттерограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Измерения</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ТКЦ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заключение</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Авторазметка</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Отмена печати</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выход</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>printform</name>
    <message>
        <source>загружено </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> отсчетов, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> сек, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> RR.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Устройство:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Система отведений</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Пациент: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ОМС: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ЛПУ: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Заключение: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ОБНАРУЖЕН КАРДИОСТИМУЛЯТОР!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ОБНАРУЖЕН ОБРЫВ ЭЛЕКТРОДОВ!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>не выбран</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбор принтера:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбран термопринтер</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>USB: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Выбран PDF-файл</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>м</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мм</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>см</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>стр.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ФАЙЛ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Программа печати не найдена: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Печать не завершена за 30 с</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ошибка печати: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Гистограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Скаттерограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ритмограмма</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Типичные кардиоциклы</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось записать PDF-файл: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Основные параметры:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>мс</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>уд./мин</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Оси: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ЗАКЛЮЧЕНИЕ ВРАЧА:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
