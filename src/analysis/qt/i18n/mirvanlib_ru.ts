<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>mirvan::QtTranslations</name>
    <message>
        <source>SINUS_RHYTHM</source>
        <translation>Синусовый ритм</translation>
    </message>
    <message>
        <source>TACHYCARDIA</source>
        <translation>Тахикардия</translation>
    </message>
    <message>
        <source>BRADYCARDIA</source>
        <translation>Брадикардия</translation>
    </message>
    <message>
        <source>ATRIAL_FIBRILLATION</source>
        <translation>Фибриляция, трепетание предсердий</translation>
    </message>
    <message>
        <source>ATRIAL_RHYTHM</source>
        <translation>Предсердный ритм</translation>
    </message>
    <message>
        <source>AB_RHYTHM</source>
        <translation>АВ-ритм, эпизод АВ-ритма</translation>
    </message>
    <message>
        <source>SUPRAVENTRICULAR_TACHYCARDIA</source>
        <translation>НТ (наджелудочковая тахикардия), эпизод НТ или ритма</translation>
    </message>
    <message>
        <source>VENTRICULAR_TACHYCARDIA</source>
        <translation>ЖТ (желудочковая тахикардия), эпизод ЖТ или ритма</translation>
    </message>
    <message>
        <source>SUPRAVENTRICULAR_EXTRASYSTOLE</source>
        <translation>Наджелудочковая экстрасистолия</translation>
    </message>
    <message>
        <source>VENTRICULAR_EXTRASYSTOLE_PARASYSTOLE</source>
        <translation>Желудочковая экстрасистолия, парасистолия</translation>
    </message>
    <message>
        <source>AB_BLOCKADE_FIRST_DEGREE</source>
        <translation>АВ-блокада 1 степени</translation>
    </message>
    <message>
        <source>PQ_SHORTENING_SYNDROME</source>
        <translation>Синдром укорочения PQ</translation>
    </message>
    <message>
        <source>AB_BLOCKADE_SECOND_DEGREE</source>
        <translation>АВ-блокада 2 степени</translation>
    </message>
    <message>
        <source>PAUSE_BY_SA_BLOCKADE_OR_SINUS_NODE_STOPPING</source>
        <translation>Пауза за счет СА-блокад или остановки синусового узла</translation>
    </message>
    <message>
        <source>BLOCKED_SUPRAVENTICULAR_EXTRASYSTOLE</source>
        <translation>Блокированная наджелудочковая экстрасистолия</translation>
    </message>
    <message>
        <source>PAUSE_BY_AF</source>
        <translation>Пауза более 2 сек на фоне ФП (фибриляции предсердий) или ТП (трепетания предсердий)</translation>
    </message>
    <message>
        <source>AB_BLOCKADE_THIRD_DEGREE</source>
        <translation>АВ-блокада 3 степени</translation>
    </message>
    <message>
        <source>APW</source>
        <translation>ДПП(Дополнительные пути проводимости)</translation>
    </message>
    <message>
        <source>COMPLETE_BLOCKADE_RIGHT_LEG</source>
        <translation>Полная БПН (блокада правой ножки), в т.ч. переходящая</translation>
    </message>
    <message>
        <source>COMPLETE_BLOCKADE_LEFT_LEG</source>
        <translation>Полная БЛН (блокада левой ножки), в т.ч. переходящая</translation>
    </message>
    <message>
        <source>COMPLETE_BLOCKADE_FROMT_BRANCH_OF_LEFT_LEG</source>
        <translation>Полная БПВЛН (блокада передней ветви левой ножки)</translation>
    </message>
    <message>
        <source>QT_PROLONGATION</source>
        <translation>Удлинение QT</translation>
    </message>
    <message>
        <source>QT_SHORTENING</source>
        <translation>Укорочение QT</translation>
    </message>
    <message>
        <source>ACUTE_CORONARY_SYNDROME</source>
        <translation>ОКС (острый коронарный синдром) с подъемом или депрессией ST</translation>
    </message>
    <message>
        <source>HEART_ATTACK</source>
        <translation>Подъём ST сегмента - подозрение ОКС</translation>
    </message>
    <message>
        <source>LEFT_VETRICULAR_HYPERTROPHY</source>
        <translation>ГЛЖ (гипертрофия левого желудочка)</translation>
    </message>
    <message>
        <source>NONE</source>
        <translation>Не известно</translation>
    </message>
    <message>
        <source>NORMAL</source>
        <translation>Нормальная ЭОС</translation>
    </message>
    <message>
        <source>NORMAL_LEFT</source>
        <translation>Нормально-Левая ЭОС</translation>
    </message>
    <message>
        <source>DEVIATION_TO_LEFT</source>
        <translation>Отклонение влево</translation>
    </message>
    <message>
        <source>DEVIATION_TO_RIGHT</source>
        <translation>Отклонение вправо</translation>
    </message>
    <message>
        <source>STRONG_DEVIATION</source>
        <translation>Резкое отклонение ЭОС</translation>
    </message>
    <message>
        <source>DIAGNOSIS_NOT_IMPLEMENTED</source>
        <translation>Диагноз не реализован</translation>
    </message>
    <message>
        <source>EAH_STATE_NOT_IMPLEMENTED</source>
        <translation>Состояние ЭОС не реализовано</translation>
    </message>
</context>
</TS>
