/*
 * Turns requests into command bytes and the device's replies into typed values; the first byte of
 * each packet is its command code. Byte order depends on the packet: sample packets are
 * big-endian, while packet requests, parameter ids and the battery current are little-endian.
 * Short input is also treated by kind: a generic reply becomes a default response, missing sample
 * fields read as 0, a parameter packet keeps the records that came whole, and a state reply is
 * refused entirely.
 */
#include "devices/packet/vrastcommandconverter.h"

#include "devices/fixedwidthtext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QTextCodec>

namespace {

// The bits of a sample's flag word that carry the wires R, L, F, C1 to C6.
constexpr int WireFlagBits[ECGCableFlags::WireCount] = { 1, 2, 3, 5, 6, 7, 8, 9, 10 };

QByteArray command(VrastCommandType type)
{
    return QByteArray(1, static_cast<char>(type));
}

// Reads fixed-width fields one after another; a field that is not wholly in
// the data reads as 0.
class FieldReader
{
public:
    // Keeps a bare pointer into the array, so the array must outlive the reader and stay unchanged
    // meanwhile.
    explicit FieldReader(const QByteArray& data)
        : m_data(reinterpret_cast<const unsigned char*>(data.constData()))
        , m_size(data.size())
    { }

    quint32 readBE(int width)
    {
        quint32 value = 0;
        if (m_position + width <= m_size) {
            for (int i = 0; i < width; ++i) {
                value = (value << 8) | m_data[m_position + i];
            }
        }
        // The position moves on even when the field did not fit. It then lies past the end, so the
        // later fields read as 0 too instead of picking up stray bytes.
        m_position += width;
        return value;
    }

private:
    const unsigned char* m_data;
    int m_size;
    int m_position = 0;
};

// The captions and values below are marked for the translation tools under
// this context and translated here.
QString translated(const char* text)
{
    // The lookup happens on each call, so the texts follow the translators installed at the time
    // of parsing. The context must match the one in the QT_TRANSLATE_NOOP marks, or the
    // untranslated source text comes back.
    return QCoreApplication::translate("VrastCommandConverter", text);
}

QString yesNo(bool yes)
{
    return yes ? translated(QT_TRANSLATE_NOOP("VrastCommandConverter", "Да")) : translated(QT_TRANSLATE_NOOP("VrastCommandConverter", "Нет"));
}

QString wifiText(quint8 state)
{
    switch (state) {
    case 1:
        return translated(QT_TRANSLATE_NOOP("VrastCommandConverter", "подключено"));
    case 2:
        return translated(QT_TRANSLATE_NOOP("VrastCommandConverter", "неправильный пароль"));
    case 3:
        return translated(QT_TRANSLATE_NOOP("VrastCommandConverter", "слабый сигнал"));
    default:
        return translated(QT_TRANSLATE_NOOP("VrastCommandConverter", "Не подключено"));
    }
}

// The order of the names is the bit order of filterByte(), so the two must change together. Flags
// of 5 (bits 0 and 2) give the 50 Hz and tremor names with a space between; no bits give an empty
// string.
QString filterText(quint8 flags)
{
    static const char* const names[] = { QT_TRANSLATE_NOOP("VrastCommandConverter", "50 Гц"), QT_TRANSLATE_NOOP("VrastCommandConverter", "60 Гц"),
        QT_TRANSLATE_NOOP("VrastCommandConverter", "АТ"), QT_TRANSLATE_NOOP("VrastCommandConverter", "АД") };
    QStringList set;
    for (int bit = 0; bit < 4; ++bit) {
        if (flags & (1u << bit)) {
            set.append(translated(names[bit]));
        }
    }
    return set.join(QLatin1Char(' '));
}

} // namespace

QByteArray VrastCommandConverter::createStateCommand()
{
    return command(VrastCommandType::State);
}

QByteArray VrastCommandConverter::createPingCommand()
{
    return command(VrastCommandType::Ping);
}

QByteArray VrastCommandConverter::createStartSamplingStreamCommand()
{
    return command(VrastCommandType::StartSamplingStream);
}

QByteArray VrastCommandConverter::createStopSamplingStreamCommand()
{
    return command(VrastCommandType::StopSamplingStream);
}

QByteArray VrastCommandConverter::createSetFiltersCommand(const DeviceFilterState& state)
{
    return command(VrastCommandType::SetFilters).append(static_cast<char>(filterByte(state)));
}

// The two mains bits exclude each other because the mode has a single value. 50 Hz with a tremor
// filter and AD050 gives 1 + 4 + 8 = 13. The strength of the tremor filter is lost: each mode but
// ATDisabled sets the same bit.
quint8 VrastCommandConverter::filterByte(const DeviceFilterState& state)
{
    quint8 flags = 0;
    if (state.mainsFilterMode() == MainsFilterMode::M50Hz) {
        flags |= 1u << 0;
    }
    if (state.mainsFilterMode() == MainsFilterMode::M60Hz) {
        flags |= 1u << 1;
    }
    if (state.antiTremorFilterMode() != AntiTremorFilterMode::ATDisabled) {
        flags |= 1u << 2;
    }
    if (state.antiDriftFilterMode() == AntiDriftFilterMode::AD050) {
        flags |= 1u << 3;
    }
    return flags;
}

// Not an exact inverse of filterByte(): a set tremor bit comes back as AT35Hz whatever the mode
// was, and a clear drift bit as AD005. If both mains bits are set, 50 Hz wins. Flags of 6 give 60
// Hz, AT35Hz and AD005.
DeviceFilterState VrastCommandConverter::filterStateFromByte(quint8 flags)
{
    DeviceFilterState state;
    state.setMainsFilterMode((flags & 1u) ? MainsFilterMode::M50Hz
            : (flags & 2u)               ? MainsFilterMode::M60Hz
                                         : MainsFilterMode::MDisabled);
    state.setAntiTremorFilterMode(
        (flags & 4u) ? AntiTremorFilterMode::AT35Hz : AntiTremorFilterMode::ATDisabled);
    state.setAntiDriftFilterMode(
        (flags & 8u) ? AntiDriftFilterMode::AD050 : AntiDriftFilterMode::AD005);
    return state;
}

QByteArray VrastCommandConverter::createSetDemoModeCommand(bool enabled)
{
    return command(VrastCommandType::SetDemoMode).append(enabled ? '\x01' : '\x00');
}

// The id goes low byte first, unlike the big-endian id of a sample packet: 0x1234 is sent as 0x34,
// 0x12. It has 16 bits here against 32 in the sample packet.
QByteArray VrastCommandConverter::createQuonixPacketRequestCommand(quint16 packetId)
{
    return command(VrastCommandType::PacketRequest)
        .append(static_cast<char>(packetId & 0xFF))
        .append(static_cast<char>(packetId >> 8));
}

// Four bytes are needed: the reply code, the command answered, the status and a flag byte of which
// only bit 0 is read. Shorter data or another first byte gives a default response.
GenericECCommandResponse VrastCommandConverter::parseGenericResponse(const QByteArray& data)
{
    if (data.size() < 4
        || static_cast<quint8>(data.at(0)) != quint8(VrastCommandType::GenericResponse)) {
        return GenericECCommandResponse();
    }
    return GenericECCommandResponse(static_cast<VrastCommandType>(static_cast<quint8>(data.at(1))),
        static_cast<ECCommandResponseStatus>(static_cast<quint8>(data.at(2))),
        (data.at(3) & 1) != 0);
}

// The caller must already know the packet by its command byte, which is skipped here and not
// compared. A 13-byte header comes first, then for each sample its channels and a flag word, two
// bytes each. The result holds SamplesPerPacket samples whatever the length of the data.
VrastSampleDataPacket VrastCommandConverter::parseSampleDataPacket(const QByteArray& data)
{
    FieldReader reader(data);
    reader.readBE(1); // the command byte
    const quint32 packetId = reader.readBE(4);
    const quint8 battery = static_cast<quint8>(reader.readBE(1));
    const quint8 filters = static_cast<quint8>(reader.readBE(1));
    const qint32 respiration = static_cast<qint32>(reader.readBE(4));
    const quint16 heartRate = static_cast<quint16>(reader.readBE(2));

    QList<RecordedSample> samples;
    samples.reserve(SamplesPerPacket);
    for (int k = 0; k < SamplesPerPacket; ++k) {
        RecordedSample sample;
        // Channels are numbered from 1. The cast to short restores the sign: 0xFFFE becomes -2.
        for (int channel = 1; channel <= ECGSample::ChannelCount; ++channel) {
            sample.ecgSample.setValue(
                static_cast<ECGChannelNames>(channel), static_cast<short>(reader.readBE(2)));
        }
        // The packet carries one respiration value for all its samples. It goes to the first
        // sample, where createSampleDataPacket() looks for it.
        if (k == 0) {
            sample.rheoSample.SetValue(respiration);
        }
        // Bits 0, 13 and 14 are marks, bits 1 to 3 and 5 to 10 are wires. The other bits are
        // ignored here and written as 0 by createSampleDataPacket().
        const quint16 flags = static_cast<quint16>(reader.readBE(2));
        if (flags & (1u << 0)) {
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWPacemaker);
        }
        if (flags & (1u << 13)) {
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWBeat);
        }
        if (flags & (1u << 14)) {
            sample.ecgSample.setHWGlobalMark(ECGGlobalMarks::HWMark4);
        }
        for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire) {
            sample.cableFlags.setAttached(wire, (flags & (1u << WireFlagBits[wire])) != 0);
        }
        samples.append(sample);
    }
    // Bit 0 of the battery byte is the charging flag and the upper seven bits are the charge: 161
    // means charging at 80.
    return VrastSampleDataPacket(packetId, (battery & 1) != 0, battery >> 1, (filters & 1) != 0,
        (filters & 2) != 0, (filters & 4) != 0, (filters & 8) != 0, heartRate, samples);
}

// Mirrors parseSampleDataPacket() field by field, so the order, widths and flag bits of the two
// must stay the same. Respiration values of samples after the first are not sent.
QByteArray VrastCommandConverter::createSampleDataPacket(const VrastSampleDataPacket& packet)
{
    QByteArray data;
    data.reserve(SampleDataPacketSize);
    // Writes the highest byte first, as FieldReader::readBE() expects: 0x0102 in two bytes is
    // 0x01, 0x02.
    auto putBE = [&data](quint32 value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            data.append(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    };
    const QList<RecordedSample> samples = packet.samples();
    putBE(quint8(VrastCommandType::SampleData), 1);
    putBE(packet.packetId(), 4);
    putBE(static_cast<quint32>(((packet.charge() & 0x7F) << 1) | (packet.isCharging() ? 1 : 0)), 1);
    putBE(packet.filterByte(), 1);
    putBE(samples.isEmpty() ? 0u : static_cast<quint32>(samples.first().rheoSample.value()), 4);
    putBE(static_cast<quint16>(packet.hr()), 2);
    // The packet has a fixed length: absent samples are filled with default ones and samples
    // beyond SamplesPerPacket are dropped.
    for (int k = 0; k < SamplesPerPacket; ++k) {
        const RecordedSample sample = k < samples.size() ? samples.at(k) : RecordedSample();
        for (int channel = 1; channel <= ECGSample::ChannelCount; ++channel) {
            putBE(static_cast<quint16>(sample.ecgSample[static_cast<ECGChannelNames>(channel)]), 2);
        }
        quint32 flags = 0;
        if (sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWPacemaker)) {
            flags |= 1u << 0;
        }
        if (sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWBeat)) {
            flags |= 1u << 13;
        }
        if (sample.ecgSample.hasHWGlobalMark(ECGGlobalMarks::HWMark4)) {
            flags |= 1u << 14;
        }
        for (int wire = 0; wire < ECGCableFlags::WireCount; ++wire) {
            if (sample.cableFlags.isAttached(wire)) {
                flags |= 1u << WireFlagBits[wire];
            }
        }
        putBE(flags, 2);
    }
    return data;
}

// After the command byte come records of a two-byte id (low byte first), a length byte and that
// many bytes of value. The bytes 0C 00 01 01 are parameter 12 with the one-byte value 1. The
// minimum of four bytes is the command and one record with an empty value.
QList<VrastParameterRecord> VrastCommandConverter::parseParameterChangePacket(
    const QByteArray& data)
{
    QList<VrastParameterRecord> records;
    if (data.size() < 4) {
        return records;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qint64 size = data.size();
    qint64 position = 1;
    while (position < size) {
        // A cut record ends the parsing, since nothing marks where another would start; the
        // records read before it are still returned.
        if (position + 3 > size) {
            qDebug() << "VrastCommandConverter::parseParameterChangePacket record header cut at"
                     << position << "of" << size << "\n";
            break;
        }
        const quint16 id = static_cast<quint16>(bytes[position] | (bytes[position + 1] << 8));
        const int length = bytes[position + 2];
        // Each pass moves on by at least these three bytes, so records of length 0 cannot stall
        // the loop.
        position += 3;
        if (position + length > size) {
            qDebug() << "VrastCommandConverter::parseParameterChangePacket parameter" << id
                     << "of" << length << "bytes cut at" << size << "\n";
            break;
        }
        records.append(VrastParameterRecord(id, data.mid(static_cast<int>(position), length)));
        position += length;
    }
    return records;
}

// Adds to `entries` what it parsed and keeps what was there; on failure the list is untouched.
bool VrastCommandConverter::parseStateCommandResponse(
    const QByteArray& data, QList<VrastStateEntry>& entries)
{
    QTextCodec* codec = QTextCodec::codecForName("utf-8");
    if (codec == nullptr) {
        qDebug() << "cannot find UTF-8 codec\n";
        return false;
    }
    if (data.isEmpty() || static_cast<quint8>(data.at(0)) != quint8(VrastCommandType::State)) {
        return false;
    }
    // The fields below take 154 bytes with the command byte, and byteAt() does not check its
    // index, so StateReplySize must not be less than that. Bytes after the last field are ignored.
    if (data.size() < StateReplySize) {
        qDebug() << "VrastCommandConverter::parseStateCommandResponse reply of" << data.size()
                 << "bytes, expected" << StateReplySize << "\n";
        return false;
    }

    using Role = VrastStateEntryRole;
    QList<VrastStateEntry> parsed;
    int position = 1;
    // Each call moves the shared position, so the order of the blocks below is the layout of the
    // reply. Moving a block or changing a width shifts every field after it.
    auto take = [&](int width) {
        const QByteArray field = data.mid(position, width);
        position += width;
        return field;
    };
    // The raw bytes are kept beside the text because the captions and some of the values change
    // with the language.
    auto add = [&](const char* caption, Role role, const QByteArray& raw, const QString& text) {
        parsed.append(VrastStateEntry(translated(caption), role, raw, text));
    };
    auto addText = [&](const char* caption, Role role, int width) {
        const QByteArray raw = take(width);
        add(caption, role, raw, fixedWidthText(raw));
    };
    auto byteAt = [](const QByteArray& raw, int index) {
        return static_cast<quint8>(raw.at(index));
    };

    addText(QT_TRANSLATE_NOOP("VrastCommandConverter", "Название устройства"), Role::DeviceName, 16);
    addText(QT_TRANSLATE_NOOP("VrastCommandConverter", "Серийный номер"), Role::SerialNumber, 16);
    {
        const QByteArray raw = take(2);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Версия прошивки"), Role::FirmwareVersion, raw,
            QStringLiteral("%1.%2")
                .arg(static_cast<qint8>(byteAt(raw, 0)))
                .arg(static_cast<qint8>(byteAt(raw, 1))));
    }
    addText(QT_TRANSLATE_NOOP("VrastCommandConverter", "Название ЛПУ"), Role::OrganisationName, 32);
    addText(QT_TRANSLATE_NOOP("VrastCommandConverter", "Инвентарный номер"), Role::InventoryNumber, 16);
    {
        // QString::arg does not fold a doubled percent sign into one, so a charge of 85 reads "85
        // %%".
        const QByteArray raw = take(1);
        // Both percent signs are part of the text the devices have always shown.
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Заряд батареи"), Role::BatteryCharge, raw,
            QStringLiteral("%1 %%").arg(static_cast<qint8>(byteAt(raw, 0))));
    }
    {
        // The byte counts tenths of a volt: 74 is shown as 7.4 and 80 as 8, since the 'g' format
        // drops trailing zeros.
        const QByteArray raw = take(1);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Напряжение батареи"), Role::BatteryVoltage, raw,
            QString::fromUtf8("%1 В")
                .arg(QString::number(static_cast<qint8>(byteAt(raw, 0)) / 10.0, 'g', 6)));
    }
    {
        // Signed, low byte first: 0x9C, 0xFF is 0xFF9C, or -100.
        const QByteArray raw = take(2);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Ток батареи"), Role::BatteryCurrent, raw,
            QString::number(static_cast<qint16>(byteAt(raw, 0) | (byteAt(raw, 1) << 8))));
    }
    {
        // One byte feeds two entries, bit 0 the genuine battery and bit 1 the charging. Both hold
        // the whole byte as raw data, so code that reads it must test the right bit.
        const QByteArray raw = take(1);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Оригинальная батарея"), Role::GenuineBattery, raw, yesNo(byteAt(raw, 0) & 1));
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Батарея заряжается"), Role::BatteryCharging, raw, yesNo(byteAt(raw, 0) & 2));
    }
    {
        // Compared as a signed byte: 1 to 127 count as on, 0 and values from 128 up as off.
        const QByteArray raw = take(1);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Bluetooth включен"), Role::BluetoothOn, raw,
            yesNo(static_cast<qint8>(byteAt(raw, 0)) > 0));
    }
    addText(QT_TRANSLATE_NOOP("VrastCommandConverter", "Имя bluetooth"), Role::BluetoothName, 8);
    {
        const QByteArray raw = take(6);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "MAC-адрес bluetooth"), Role::BluetoothMacAddress, raw, macAddrToString(raw));
    }
    {
        const QByteArray raw = take(6);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "MAC-адрес подключенного устройства"), Role::PeerMacAddress, raw,
            macAddrToString(raw));
    }
    {
        // State 0 and codes that wifiText() does not know read as not connected.
        const QByteArray raw = take(1);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Состояние WI-FI"), Role::WiFiState, raw, wifiText(byteAt(raw, 0)));
    }
    addText(QT_TRANSLATE_NOOP("VrastCommandConverter", "Точка доступа"), Role::WiFiAccessPoint, 32);
    {
        const QByteArray raw = take(4);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "IP-Адрес"), Role::IPAddress, raw, ipToString(raw));
    }
    {
        const QByteArray raw = take(6);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "MAC-Адрес"), Role::MacAddress, raw, macAddrToString(raw));
    }
    {
        const QByteArray raw = take(1);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Кол-во файлов"), Role::FileCount, raw, QStringLiteral("%1").arg(byteAt(raw, 0), 2));
    }
    {
        const QByteArray raw = take(1);
        add(QT_TRANSLATE_NOOP("VrastCommandConverter", "Фильтры"), Role::Filters, raw, filterText(byteAt(raw, 0)));
    }

    // The caller's list is changed only here, after the last field has been read.
    entries.append(parsed);
    return true;
}

// A refused reply gives a default VrastState; a caller that has to tell failure apart should use
// the overload that returns bool.
VrastState VrastCommandConverter::parseStateCommandResponse(const QByteArray& data)
{
    QList<VrastStateEntry> entries;
    if (!parseStateCommandResponse(data, entries)) {
        return VrastState();
    }
    return VrastState(entries);
}

// Two lower-case hex digits a byte, so 0x0A is "0a". Bytes after the sixth are ignored, and
// shorter data gives fewer parts, down to an empty string.
QString VrastCommandConverter::macAddrToString(const QByteArray& data)
{
    QStringList parts;
    for (int i = 0; i < qMin(6, data.size()); ++i) {
        parts.append(QStringLiteral("%1").arg(static_cast<quint8>(data.at(i)), 2, 16,
            QLatin1Char('0')));
    }
    return parts.join(QLatin1Char(':'));
}

// The parts follow the order of the bytes, the first one leftmost; at most four are used.
QString VrastCommandConverter::ipToString(const QByteArray& data)
{
    QStringList parts;
    for (int i = 0; i < qMin(4, data.size()); ++i) {
        parts.append(QStringLiteral("%1").arg(static_cast<quint8>(data.at(i)), 2));
    }
    return parts.join(QLatin1Char('.'));
}
