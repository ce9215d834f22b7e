/*
 * Checks how a 154-byte state reply is cut into twenty entries and how VrastState looks them up,
 * replaces them and copies them. StateReply builds a complete valid reply; a test overwrites a
 * field at its byte offset, parses the result and reads the field back by role, as text or as raw
 * bytes. One parser overload returns a state and the other appends to a list, and both have to
 * refuse a reply that is too short or has the wrong code.
 */
#include "packettestbytes.h"

#include "devices/packet/vrastcommandconverter.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

namespace {

using Role = VrastStateEntryRole;

// A state reply with every field distinct. Offsets are those of the reply.
struct StateReply
{
    // Zero-filled, so whatever a text field leaves unused is already its padding.
    QByteArray bytes = QByteArray(VrastCommandConverter::StateReplySize, '\0');

    StateReply()
    {
        // The reply starts with the code of the command it answers; any other first byte makes the
        // parser refuse it.
        bytes[0] = 0x03;
        put(1, "Quonix-12");
        put(17, "SN-0042");
        bytes[33] = 2;
        // A negative byte shows that the second part of the version is read as signed: the text
        // becomes "2.-3".
        bytes[34] = static_cast<char>(-3);
        // Counted in UTF-8 bytes, not letters: this name takes 27 of the field's 32.
        put(35, "Поликлиника №3");
        put(67, "INV-7");
        bytes[83] = 85;
        bytes[84] = 37;
        // The current is a signed 16-bit number with its low byte first: 18 FC is 0xFC18 = 64536,
        // and 64536 - 65536 = -1000.
        bytes[85] = static_cast<char>(0x18);
        bytes[86] = static_cast<char>(0xFC); // -1000
        // Two entries share this byte. Bit 0 is clear, so the battery is not genuine, and bit 1 is
        // set, so it is charging.
        bytes[87] = 0x02;
        bytes[88] = 1;
        put(89, "QBT");
        put(97, hexBytes("0A 1B 2C 3D 4E 5F"));
        put(103, hexBytes("AB CD EF 01 02 03"));
        bytes[109] = 2;
        put(110, "ward-3");
        put(142, hexBytes("C0 A8 01 05"));
        put(146, hexBytes("00 11 22 33 44 55"));
        bytes[152] = 7;
        // Bits 0 and 2, which stand for the 50 Гц and АТ filters.
        bytes[153] = 0x05;
    }
    // Overwrites as many bytes as the value has, so the reply keeps its size as long as the value
    // ends within it. A value longer than its field would spill into the next one.
    void put(int offset, const QByteArray& value) { bytes.replace(offset, value.size(), value); }
};

TEST(VrastState, ParsesTheTwentyEntriesInOrder)
{
    const StateReply reply;
    const VrastState state = VrastCommandConverter::parseStateCommandResponse(reply.bytes);
    ASSERT_TRUE(state.isValid());

    struct Expected
    {
        const char* caption;
        Role role;
        int offset;
        int width;
        QString text;
    };
    // The texts are compared as they stand: the doubled percent sign is part of the text, and
    // numbers in the IP address and the file count are padded with a space to two characters,
    // giving "192.168. 1. 5" and " 7". The two battery rows at offset 87 read the same byte.
    const Expected expected[] = {
        { "Название устройства", Role::DeviceName, 1, 16, "Quonix-12" },
        { "Серийный номер", Role::SerialNumber, 17, 16, "SN-0042" },
        { "Версия прошивки", Role::FirmwareVersion, 33, 2, "2.-3" },
        { "Название ЛПУ", Role::OrganisationName, 35, 32, "Поликлиника №3" },
        { "Инвентарный номер", Role::InventoryNumber, 67, 16, "INV-7" },
        { "Заряд батареи", Role::BatteryCharge, 83, 1, "85 %%" },
        { "Напряжение батареи", Role::BatteryVoltage, 84, 1, "3.7 В" },
        { "Ток батареи", Role::BatteryCurrent, 85, 2, "-1000" },
        { "Оригинальная батарея", Role::GenuineBattery, 87, 1, "Нет" },
        { "Батарея заряжается", Role::BatteryCharging, 87, 1, "Да" },
        { "Bluetooth включен", Role::BluetoothOn, 88, 1, "Да" },
        { "Имя bluetooth", Role::BluetoothName, 89, 8, "QBT" },
        { "MAC-адрес bluetooth", Role::BluetoothMacAddress, 97, 6, "0a:1b:2c:3d:4e:5f" },
        { "MAC-адрес подключенного устройства", Role::PeerMacAddress, 103, 6,
            "ab:cd:ef:01:02:03" },
        { "Состояние WI-FI", Role::WiFiState, 109, 1, "неправильный пароль" },
        { "Точка доступа", Role::WiFiAccessPoint, 110, 32, "ward-3" },
        { "IP-Адрес", Role::IPAddress, 142, 4, "192.168. 1. 5" },
        { "MAC-Адрес", Role::MacAddress, 146, 6, "00:11:22:33:44:55" },
        { "Кол-во файлов", Role::FileCount, 152, 1, " 7" },
        { "Фильтры", Role::Filters, 153, 1, "50 Гц АТ" },
    };
    const QList<VrastStateEntry> entries = state.entries();
    ASSERT_EQ(entries.size(), 20);
    for (int i = 0; i < 20; ++i) {
        const Expected& e = expected[i];
        const VrastStateEntry& entry = entries.at(i);
        EXPECT_EQ(entry.entryName(), QString::fromUtf8(e.caption)) << i;
        EXPECT_EQ(entry.role(), e.role) << i;
        EXPECT_EQ(entry.rawData(), reply.bytes.mid(e.offset, e.width)) << i;
        EXPECT_EQ(entry.stringData(), e.text) << i << " " << entry.stringData().toStdString();
        EXPECT_TRUE(entry.isValid());
    }
    // Ties the serial number's role to the value 4, so renumbering the enumeration fails here.
    EXPECT_EQ(state.getString(static_cast<Role>(4), ""), "SN-0042");
    EXPECT_EQ(state.getRawData(Role::GenuineBattery), state.getRawData(Role::BatteryCharging));
}

// The zero padding of a text field goes; the text itself, a zero inside it
// included, stays.
TEST(VrastState, TextFieldsLoseOnlyTheirTrailingPadding)
{
    struct Case
    {
        const char* name;
        QByteArray field; // the 16 bytes of the serial
        QString text;
    };
    // Each field is the full 16 bytes; "№7", for instance, is 4 bytes and 12 zeros. The literal
    // with a zero inside is split because "\02" would be read as a single octal escape, and its
    // length is given because a plain C string would end at the zero.
    const Case cases[] = {
        { "full width", QByteArray("0123456789ABCDEF"), QStringLiteral("0123456789ABCDEF") },
        { "padded", QByteArray("SN-1", 4) + QByteArray(12, '\0'), QStringLiteral("SN-1") },
        { "zero inside", QByteArray("SN\0" "2", 4) + QByteArray(12, '\0'),
            QString::fromUtf8("SN\0" "2", 4) },
        { "all zero", QByteArray(16, '\0'), QString() },
        { "multi-byte letters", QByteArray("№7") + QByteArray(12, '\0'), QString::fromUtf8("№7") },
    };
    for (const Case& c : cases) {
        StateReply reply;
        reply.put(17, c.field);
        const VrastState state = VrastCommandConverter::parseStateCommandResponse(reply.bytes);
        EXPECT_EQ(state.getString(Role::SerialNumber, "?"), c.text) << c.name;
        // The raw data keeps the padding that the text has lost.
        EXPECT_EQ(state.getRawData(Role::SerialNumber), c.field) << c.name;
    }
}

TEST(VrastState, FieldTexts)
{
    struct Case
    {
        int offset;
        quint8 value;
        Role role;
        const char* text;
    };
    // Charge and voltage are signed: 0xF6 is 246 - 256 = -10, and 0x80 is -128 tenths, or -12.8.
    // The file count is unsigned, so 200 stays 200. Bluetooth goes by bit 0 alone, so 0x80 still
    // reads as off. Wi-Fi values without a text of their own, such as 7, read as not connected,
    // and only the low four filter bits add a name.
    const Case cases[] = {
        { 83, 0xF6, Role::BatteryCharge, "-10 %%" },
        { 84, 40, Role::BatteryVoltage, "4 В" },
        { 84, 0x80, Role::BatteryVoltage, "-12.8 В" },
        { 87, 0x03, Role::GenuineBattery, "Да" },
        { 87, 0x03, Role::BatteryCharging, "Да" },
        { 87, 0x00, Role::BatteryCharging, "Нет" },
        { 88, 0x00, Role::BluetoothOn, "Нет" },
        { 88, 0x80, Role::BluetoothOn, "Нет" },
        { 109, 1, Role::WiFiState, "подключено" },
        { 109, 3, Role::WiFiState, "слабый сигнал" },
        { 109, 0, Role::WiFiState, "Не подключено" },
        { 109, 7, Role::WiFiState, "Не подключено" },
        { 152, 200, Role::FileCount, "200" },
        { 153, 0x00, Role::Filters, "" },
        { 153, 0x0A, Role::Filters, "60 Гц АД" },
        { 153, 0xFF, Role::Filters, "50 Гц 60 Гц АТ АД" },
    };
    for (const Case& c : cases) {
        StateReply reply;
        reply.bytes[c.offset] = static_cast<char>(c.value);
        const VrastState state = VrastCommandConverter::parseStateCommandResponse(reply.bytes);
        // The fallback "?" tells an entry with an empty text, as with no filters set, from an
        // entry that is not there.
        EXPECT_EQ(state.getString(c.role, "?"), QString::fromUtf8(c.text))
            << c.offset << " " << int(c.value);
    }
}

TEST(VrastState, RefusesRepliesThatAreNotAWholeState)
{
    // Put into the list beforehand to show that a refused reply leaves the list as it was.
    const VrastStateEntry kept(QStringLiteral("kept"), Role::DeviceName, "x", "x");
    const QByteArray full = StateReply().bytes;
    QByteArray wrongCode = full;
    wrongCode[0] = 0x04;
    // Nothing, a bare code, one byte short of the 154, and the full length with the wrong code.
    for (const QByteArray& reply : { QByteArray(), hexBytes("03"), full.left(153), wrongCode }) {
        LogCapture log;
        QList<VrastStateEntry> entries { kept };
        EXPECT_FALSE(VrastCommandConverter::parseStateCommandResponse(reply, entries))
            << reply.size();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.first().entryName(), "kept");
        const VrastState state = VrastCommandConverter::parseStateCommandResponse(reply);
        EXPECT_FALSE(state.isValid());
        EXPECT_TRUE(state.entries().isEmpty());
    }
    // Longer replies are read by their first 154 bytes; entries are appended.
    QList<VrastStateEntry> entries { kept };
    EXPECT_TRUE(VrastCommandConverter::parseStateCommandResponse(full + "tail", entries));
    // The one entry already there plus the twenty parsed; the four extra bytes add nothing.
    EXPECT_EQ(entries.size(), 21);
}

// A default state and one built from an empty list are both invalid; the first entry added makes
// it valid. Lookups that miss give the fallback, empty bytes or an invalid entry.
TEST(VrastState, LookupsAndReplacement)
{
    VrastState state;
    EXPECT_FALSE(state.isValid());
    EXPECT_EQ(state.getString(Role::SerialNumber, "none"), "none");
    EXPECT_TRUE(state.getRawData(Role::SerialNumber).isEmpty());
    EXPECT_FALSE(state.getEntry(Role::SerialNumber).isValid());
    EXPECT_FALSE(VrastState(QList<VrastStateEntry>()).isValid());

    state.addEntry("A", Role::DeviceName, "a", "alpha");
    state.addEntry("B", Role::SerialNumber, "b", "beta");
    state.addEntry("C", Role::Filters, "c", "gamma");
    EXPECT_TRUE(state.isValid());
    // An entry whose role is already present replaces the old one in its place: the count stays 3,
    // B2 stands at index 1, and the name B is no longer found.
    state.addEntry("B2", Role::SerialNumber, "bb", "beta2");

    const QList<VrastStateEntry> entries = state.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0).entryName(), "A");
    EXPECT_EQ(entries.at(1).entryName(), "B2");
    EXPECT_EQ(entries.at(1).rawData(), "bb");
    EXPECT_EQ(entries.at(2).entryName(), "C");

    EXPECT_TRUE(state.hasEntry("B2"));
    EXPECT_FALSE(state.hasEntry("B"));
    EXPECT_EQ(state.getString("C", ""), "gamma");
    EXPECT_EQ(state.getString("missing", "dflt"), "dflt");
    EXPECT_EQ(state.getRawData("A"), "a");
    EXPECT_EQ(state.getEntry("A").role(), Role::DeviceName);

    const VrastState copy = state;
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.getString(Role::SerialNumber, ""), "beta2");
}

} // namespace
