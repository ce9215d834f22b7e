/*
 * Keeps the account's settings in memory and stores them as one JSON file. An account change runs
 * loadUserSettings(), which lays the sections found in the file over the settings already held.
 * setUserSettings() goes the other way: it writes the file first and adopts the new value only if
 * that succeeded. Each section has a read and a write method that must agree on keys and texts.
 * The mutex covers m_settings only, and both paths end with settingsChanged(), even when nothing
 * was adopted.
 */
#include "settings/usersettingsmanager.h"

#include "settings/environmentsettingssource.h"
#include "settings/jsonsettingsfile.h"
#include "settings/vieweraccountmanager.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonValue>
#include <QMutexLocker>

namespace {

// Pairs an enumerator with its text. For filters and record modes the text goes into the file
// unchanged, so renaming one makes the reader ignore that value in existing files.
template <typename Enum>
struct NameEntry {
    Enum value;
    const char* name;
};

// Source of the lead names, which serve as keys of "PlotSettings" and as elements of
// "CustomLeads". A lead without a row here is left out when saving.
const NameEntry<ECGChannelNames> kLeadNames[] = {
    {ECGChannelNames::None, "None"},  {ECGChannelNames::I, "I"},
    {ECGChannelNames::II, "II"},      {ECGChannelNames::III, "III"},
    {ECGChannelNames::aVR, "aVR"},    {ECGChannelNames::aVL, "aVL"},
    {ECGChannelNames::aVF, "aVF"},    {ECGChannelNames::V1, "V1"},
    {ECGChannelNames::V2, "V2"},      {ECGChannelNames::V3, "V3"},
    {ECGChannelNames::V4, "V4"},      {ECGChannelNames::V5, "V5"},
    {ECGChannelNames::V6, "V6"},      {ECGChannelNames::invAVR, "invAVR"},
    {ECGChannelNames::S1, "S1"},      {ECGChannelNames::S2, "S2"},
    {ECGChannelNames::S3, "S3"},      {ECGChannelNames::S4, "S4"},
    {ECGChannelNames::Ant, "Ant"},    {ECGChannelNames::Dor, "Dor"},
    {ECGChannelNames::Inf, "Inf"},    {ECGChannelNames::Resp, "Resp"},
};

// A lead system without a row is left out of the file with no message.
const NameEntry<ECGLeadSystems> kLeadSystemNames[] = {
    {ECGLeadSystems::Unknown, "Unknown"}, {ECGLeadSystems::Standard, "Standard"},
    {ECGLeadSystems::Cabrera, "Cabrera"}, {ECGLeadSystems::Nab, "Nab"},
    {ECGLeadSystems::Frank, "Frank"},     {ECGLeadSystems::Slopak, "Slopak"},
    {ECGLeadSystems::Custom, "Custom"},
};

// The unknown mode has a row as well, so it is written and accepted like the others.
const NameEntry<MainsFilterMode> kMainsNames[] = {
    {MainsFilterMode::MDisabled, "MDisabled"},
    {MainsFilterMode::M50Hz, "M50Hz"},
    {MainsFilterMode::M60Hz, "M60Hz"},
    {MainsFilterMode::MUnknown, "MUnknown"},
};

const NameEntry<AntiTremorFilterMode> kAntiTremorNames[] = {
    {AntiTremorFilterMode::ATDisabled, "ATDisabled"}, {AntiTremorFilterMode::AT25Hz, "AT25Hz"},
    {AntiTremorFilterMode::AT30Hz, "AT30Hz"},         {AntiTremorFilterMode::AT35Hz, "AT35Hz"},
    {AntiTremorFilterMode::AT40Hz, "AT40Hz"},         {AntiTremorFilterMode::AT45Hz, "AT45Hz"},
    {AntiTremorFilterMode::ATUnknown, "ATUnknown"},
};

const NameEntry<AntiDriftFilterMode> kAntiDriftNames[] = {
    {AntiDriftFilterMode::ADDisabled, "ADDisabled"},
    {AntiDriftFilterMode::AD005, "AD005"},
    {AntiDriftFilterMode::AD050, "AD050"},
    {AntiDriftFilterMode::ADUnknown, "ADUnknown"},
};

// The file holds these texts and not the enumerator numbers, so a new mode needs a row here to be
// saved.
const NameEntry<RecordDurationMode> kRecordModeNames[] = {
    {RecordDurationMode::Duration3Sec, "Duration3Sec"},
    {RecordDurationMode::Duration8Sec, "Duration8Sec"},
    {RecordDurationMode::Duration10Sec, "Duration10Sec"},
    {RecordDurationMode::Duration16Sec, "Duration16Sec"},
    {RecordDurationMode::Duration24Sec, "Duration24Sec"},
    {RecordDurationMode::Duration4RR, "Duration4RR"},
    {RecordDurationMode::DurationUnrestricted, "DurationUnrestricted"},
};

// The name of a value in its table; false when the value has none.
template <typename Enum, std::size_t N>
bool nameOf(const NameEntry<Enum> (&table)[N], Enum value, QString* name)
{
    for (const NameEntry<Enum>& entry : table) {
        if (entry.value == value) {
            *name = QLatin1String(entry.name);
            return true;
        }
    }
    // `name` is untouched here, and writeName() then omits the key.
    return false;
}

// The value of a JSON string that names one in the table (exact, case-sensitive).
template <typename Enum, std::size_t N>
bool valueOf(const NameEntry<Enum> (&table)[N], const QJsonValue& json, Enum* value)
{
    // An absent key gives an undefined value, which fails this test just as a number or null does.
    // `*value` then keeps what the caller put there.
    if (!json.isString())
        return false;
    const QString text = json.toString();
    for (const NameEntry<Enum>& entry : table) {
        if (text == QLatin1String(entry.name)) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

// Copies a JSON number into a double field when the key holds one.
void readDouble(const QJsonObject& object, const QString& key, double* field)
{
    const QJsonValue value = object.value(key);
    // Integers count as doubles in Qt's JSON, so 25 and 25.0 both pass. An absent key or the
    // string "25" leaves the field as it was.
    if (value.isDouble())
        *field = value.toDouble();
}

// Copies a JSON true or false. The number 1 and the string "true" are not booleans and leave the
// field alone.
void readBool(const QJsonObject& object, const QString& key, bool* field)
{
    const QJsonValue value = object.value(key);
    if (value.isBool())
        *field = value.toBool();
}

// Copies a JSON number that fits an int (fraction dropped) into an int field.
void readInt(const QJsonObject& object, const QString& key, int* field)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return;
    // Only a number that was refused is logged; a refused string or null is passed over silently.
    if (!JsonSettingsFile::toInt(value, field) && value.isDouble())
        qDebug() << "UserSettingsManager: the number" << value.toDouble() << "of" << key
                 << "does not fit an int and is ignored";
}

// Adds the key only when the value has a name. A key left out makes the reader keep the value it
// already holds.
template <typename Enum, std::size_t N>
void writeName(const NameEntry<Enum> (&table)[N], Enum value, const QString& key, QJsonObject& object)
{
    QString name;
    if (nameOf(table, value, &name))
        object.insert(key, name);
}

} // namespace

// A null `accounts` selects the process-wide account manager. Nothing is loaded here: the file is
// first read on an accountChanged() signal or a direct call of loadUserSettings().
UserSettingsManager::UserSettingsManager(ViewerAccountManager* accounts, QObject* parent)
    : QObject(parent)
    , m_accounts(accounts ? accounts : ViewerAccountManager::instance())
{
    // A queued connection has to copy its argument by registered type, so this is done before
    // connecting to accountChanged().
    qRegisterMetaType<ViewerUserAccount>("ViewerUserAccount");
    for (const auto& entry : kLeadNames) {
        // The same tr() result goes into both maps, so a name this object writes is one it can
        // find again. The maps are filled only here; a translator installed later does not change
        // them.
        const QString name = QObject::tr(entry.name);
        m_leadNames.insert(entry.value, name);
        // The names must be distinct: inserting an existing key replaces its value, and only the
        // later lead would be found by that name.
        m_nameLeads.insert(name, entry.value);
    }
    for (const auto& entry : kLeadSystemNames) {
        const QString name = QObject::tr(entry.name);
        m_leadSystemNames.insert(entry.value, name);
        m_nameLeadSystems.insert(name, entry.value);
    }
    connect(m_accounts.data(), &ViewerAccountManager::accountChanged, this,
            &UserSettingsManager::loadUserSettings);
}

UserSettingsManager* UserSettingsManager::instance()
{
    // Built on the first call; nothing here deletes it.
    static UserSettingsManager* const manager = new UserSettingsManager();
    return manager;
}

UserSettings UserSettingsManager::userSettings() const
{
    // The returned copy is made before the lock is released, so a caller on another thread cannot
    // see a half-assigned value.
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

LeadSystemConversion UserSettingsManager::getLeadSystemConversion(bool withResp) const
{
    // Works on the copy from userSettings(), so the mutex is not held during the conversion.
    return userSettings().ecgPreferenceSettings().leadSystemConversion(withResp);
}

QString UserSettingsManager::getSettingsDirectory() const
{
    // Falls back to a default-constructed account when there is no account manager.
    const ViewerUserAccount account = m_accounts ? m_accounts->currentAccount() : ViewerUserAccount();
    QString ident = account.accountIdent().toString();
    // The braces are dropped from the folder name: "{1f2e}" becomes "1f2e".
    ident.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return EnvironmentSettingsSource::instance()->localSettingsPath() + QLatin1Char('/') + ident;
}

QString UserSettingsManager::settingsFilePath() const
{
    return getSettingsDirectory() + QStringLiteral("/usersettings.json");
}

// Saves a complete value for the current account. It returns nothing and signals in every case, so
// a caller that must know whether the value was adopted has to read userSettings() afterwards.
void UserSettingsManager::setUserSettings(const UserSettings& newSettings)
{
    const QString directory = getSettingsDirectory();
    const QString path = settingsFilePath();
    qDebug().nospace() << "using user setting file: " << path << "\n";

    // m_unreadFile is the path that the last load could not read, and writing there would destroy
    // contents that were never seen. It is empty otherwise and then matches nothing, since `path`
    // ends in a file name. The check is by path, so another account's file can still be saved.
    if (path == m_unreadFile) {
        qDebug() << "UserSettingsManager::setUserSettings: the settings file" << path
                 << "could not be read when the settings were loaded and is not replaced;"
                 << "the previous settings stay in force";
        // Listeners that already show the rejected values can read the ones in force again.
        emit settingsChanged();
        return;
    }

    // mkpath() also creates missing parents, so the first save of a new account makes the whole
    // chain of folders.
    if (!QDir(directory).exists())
        QDir().mkpath(directory);

    // Starts empty and not from the existing file, so keys there that this code does not know are
    // not carried into the new object.
    QJsonObject root;
    writeECGPreferenceSettings(newSettings, root);
    writeThermalPrinterSettings(newSettings, root);
    writeDeviceFilterSettings(newSettings, root);
    writeRecordSettings(newSettings, root);
    writeUISettings(newSettings, root);

    if (JsonSettingsFile::writeObject(path, root)) {
        // The lock ends with this block, before the signal, because a directly connected slot may
        // call userSettings(), which takes the same mutex.
        QMutexLocker lock(&m_mutex);
        m_settings = newSettings;
    } else {
        qDebug() << "UserSettingsManager::setUserSettings: the settings file cannot be written;"
                 << "the previous settings stay in force";
    }
    emit settingsChanged();
}

// Merges the current account's file into the settings held. Only the result Read changes them;
// with any other result they stay as they are.
void UserSettingsManager::loadUserSettings(const ViewerUserAccount& account)
{
    // The path comes from the account manager's current account and not from the argument, so the
    // manager must have switched before it emits accountChanged().
    Q_UNUSED(account)
    const QString path = settingsFilePath();
    qDebug().nospace() << "using settings file: " << path << "\n";

    QJsonObject root;
    const JsonSettingsFile::ReadResult read = JsonSettingsFile::readObject(path, &root);
    // Set anew on each load, so a later load that can read the file allows saving again. The
    // member is used without the mutex; loading and saving belong on one thread.
    m_unreadFile = read == JsonSettingsFile::ReadResult::Unreadable ? path : QString();
    if (read == JsonSettingsFile::ReadResult::Read) {
        // Starting from the settings in force lets a missing section or key keep its present
        // value. The readers change this private copy, so other threads see either the old
        // settings or the finished merge.
        UserSettings settings = userSettings();
        readECGPreferenceSettings(root, settings);
        readThermalPrinterSettings(root, settings);
        readDeviceFilterSettings(root, settings);
        readRecordSettings(root, settings);
        readUISettings(root, settings);
        QMutexLocker lock(&m_mutex);
        m_settings = settings;
    }
    emit settingsChanged();
}

void UserSettingsManager::readECGPreferenceSettings(const QJsonObject& root, UserSettings& settings) const
{
    // As in the other section readers, a section that is absent or not an object leaves its
    // settings untouched.
    const QJsonValue section = root.value(QStringLiteral("EcgPreferences"));
    if (!section.isObject())
        return;
    const QJsonObject object = section.toObject();
    ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();

    readPlotLineSettings(object, preferences);
    readCustomLeads(object, preferences);

    ECGLeadSystems leadSystem = preferences.leadSystem();
    const QJsonValue leadSystemValue = object.value(QStringLiteral("LeadSystem"));
    if (leadSystemValue.isString()) {
        const auto it = m_nameLeadSystems.constFind(leadSystemValue.toString());
        // An unknown name keeps the lead system that was set before.
        if (it != m_nameLeadSystems.constEnd())
            leadSystem = *it;
    }
    preferences.setLeadSystem(leadSystem);

    // Seeded with the present value because readBool() writes only when it finds a boolean.
    bool enableResp = preferences.enableResp();
    readBool(object, QStringLiteral("EnableResp"), &enableResp);
    preferences.setEnableResp(enableResp);
    bool demoMode = preferences.enableDemoMode();
    readBool(object, QStringLiteral("DemoMode"), &demoMode);
    preferences.setEnableDemoMode(demoMode);

    settings.setECGPreferenceSettings(preferences);
}

// Goes through the members of the file, not through the known leads. Leads the file does not
// mention keep their style, and unknown names or members that are not objects are skipped.
void UserSettingsManager::readPlotLineSettings(const QJsonObject& preferences,
                                               ECGPreferenceSettings& result) const
{
    const QJsonValue plotSettings = preferences.value(QStringLiteral("PlotSettings"));
    if (!plotSettings.isObject())
        return;
    const QJsonObject members = plotSettings.toObject();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        if (!it.value().isObject())
            continue;
        const auto lead = m_nameLeads.constFind(it.key());
        if (lead == m_nameLeads.constEnd())
            continue;
        const QJsonObject line = it.value().toObject();

        // Starts from the default colour and not from the lead's present one, so a listed lead is
        // replaced as a whole. An entry holding only a "Thickness" of 0.5 gives the default colour
        // at 0.5.
        ColorSettings color;
        const QJsonValue colorValue = line.value(QStringLiteral("Color"));
        if (colorValue.isObject()) {
            const QJsonObject colorObject = colorValue.toObject();
            // Each channel is seeded separately: a colour object with only "R" changes red and
            // keeps the default green, blue and alpha.
            int red = color.red();
            int green = color.green();
            int blue = color.blue();
            int alpha = color.alpha();
            readInt(colorObject, QStringLiteral("R"), &red);
            readInt(colorObject, QStringLiteral("G"), &green);
            readInt(colorObject, QStringLiteral("B"), &blue);
            readInt(colorObject, QStringLiteral("A"), &alpha);
            color = ColorSettings(red, green, blue, alpha);
        }
        // An entry without a usable thickness gets the default of 0.3, whatever the lead had
        // before.
        double thickness = PlotLineSettings().thickness();
        readDouble(line, QStringLiteral("Thickness"), &thickness);
        result.setECGPlotSettings(*lead, PlotLineSettings(color, thickness));
    }
}

// Replaces the whole list when the array is present and keeps the old list when it is not. File
// order and duplicates survive: with untranslated names, ["II", "V1", "X9", "II"] gives II, V1,
// II.
void UserSettingsManager::readCustomLeads(const QJsonObject& preferences, ECGPreferenceSettings& result) const
{
    const QJsonValue customLeads = preferences.value(QStringLiteral("CustomLeads"));
    if (!customLeads.isArray())
        return;
    QList<ECGChannelNames> leads;
    for (const QJsonValue& element : customLeads.toArray()) {
        if (!element.isString())
            continue;
        const auto lead = m_nameLeads.constFind(element.toString());
        if (lead != m_nameLeads.constEnd())
            leads.append(*lead);
    }
    result.setCustomLeads(leads);
}

void UserSettingsManager::readThermalPrinterSettings(const QJsonObject& root, UserSettings& settings) const
{
    const QJsonValue section = root.value(QStringLiteral("Registration"));
    if (!section.isObject())
        return;
    const QJsonObject object = section.toObject();
    ECGThermalPrinterSettings printer = settings.ecgThermalPrinterSettings();
    double speed = printer.speed();
    double sensitivity = printer.sensitivity();
    double respCoeff = printer.respCoeff();
    double plotDistance = printer.plotDistance();
    readDouble(object, QStringLiteral("Speed"), &speed);
    readDouble(object, QStringLiteral("Sensitivity"), &sensitivity);
    readDouble(object, QStringLiteral("Resp"), &respCoeff);
    readDouble(object, QStringLiteral("PlotDistance"), &plotDistance);
    // All four arguments are doubles, so the compiler would not notice two of them being swapped.
    // The key "Resp" supplies the third.
    settings.setECGThermalPrinterSettings(ECGThermalPrinterSettings(speed, sensitivity, respCoeff, plotDistance));
}

void UserSettingsManager::readDeviceFilterSettings(const QJsonObject& root, UserSettings& settings) const
{
    const QJsonValue section = root.value(QStringLiteral("Filters"));
    if (!section.isObject())
        return;
    const QJsonObject object = section.toObject();
    DeviceFilterState state = settings.deviceFilterState();
    MainsFilterMode mains = state.mainsFilterMode();
    // Each filter is handled alone: an unknown name leaves that filter as it was and does not stop
    // the other two.
    if (valueOf(kMainsNames, object.value(QStringLiteral("Mains")), &mains))
        state.setMainsFilterMode(mains);
    AntiTremorFilterMode antiTremor = state.antiTremorFilterMode();
    if (valueOf(kAntiTremorNames, object.value(QStringLiteral("AntiTremor")), &antiTremor))
        state.setAntiTremorFilterMode(antiTremor);
    AntiDriftFilterMode antiDrift = state.antiDriftFilterMode();
    if (valueOf(kAntiDriftNames, object.value(QStringLiteral("AntiDrift")), &antiDrift))
        state.setAntiDriftFilterMode(antiDrift);
    settings.setDeviceFilterState(state);
}

void UserSettingsManager::readRecordSettings(const QJsonObject& root, UserSettings& settings) const
{
    const QJsonValue section = root.value(QStringLiteral("Recording"));
    if (!section.isObject())
        return;
    const QJsonObject object = section.toObject();
    ECGRecordSettings record = settings.ecgRecordSettings();
    int readAhead = record.readAhead();
    readInt(object, QStringLiteral("ReadAhead"), &readAhead);
    // Called even when the key is missing, then with the value read from the same object.
    record.setReadAhead(readAhead);
    RecordDurationMode mode = record.recordDurationMode();
    if (valueOf(kRecordModeNames, object.value(QStringLiteral("RecordMode")), &mode))
        record.setRecordDuration(mode);
    settings.setECGRecordSettings(record);
}

void UserSettingsManager::readUISettings(const QJsonObject& root, UserSettings& settings) const
{
    const QJsonValue section = root.value(QStringLiteral("UserInterface"));
    if (!section.isObject())
        return;
    const QJsonValue language = section.toObject().value(QStringLiteral("Language"));
    // Rebuilds the section from the language alone. A field added to UISettings would fall back to
    // its default here unless it is copied over from the present section.
    if (language.isString())
        settings.setUISettings(UISettings(language.toString()));
}

// Counterpart of readECGPreferenceSettings(); a key changed in one must be changed in the other.
void UserSettingsManager::writeECGPreferenceSettings(const UserSettings& settings, QJsonObject& root) const
{
    const ECGPreferenceSettings preferences = settings.ecgPreferenceSettings();
    QJsonObject object;
    writePlotLineSettings(preferences, object);
    writeCustomLeads(preferences, object);
    // The lookup gives an empty string for a system without a name. The key is then omitted, and a
    // later load keeps the system in force.
    const QString leadSystemName = m_leadSystemNames.value(preferences.leadSystem());
    if (!leadSystemName.isEmpty())
        object.insert(QStringLiteral("LeadSystem"), leadSystemName);
    object.insert(QStringLiteral("EnableResp"), preferences.enableResp());
    object.insert(QStringLiteral("DemoMode"), preferences.enableDemoMode());
    root.insert(QStringLiteral("EcgPreferences"), object);
}

void UserSettingsManager::writePlotLineSettings(const ECGPreferenceSettings& preferences,
                                                QJsonObject& object) const
{
    QJsonObject plotSettings;
    const ECGPreferenceSettings::PlotSettingsMap lines = preferences.ecgPlotSettings();
    for (auto it = lines.constBegin(); it != lines.constEnd(); ++it) {
        const QString name = m_leadNames.value(it.key());
        // Without this test all nameless leads would share one empty key, and the last would
        // overwrite the others.
        if (name.isEmpty()) {
            qDebug() << "UserSettingsManager::writePlotLineSettings: lead" << static_cast<int>(it.key())
                     << "has no name and is not written";
            continue;
        }
        const ColorSettings color = it.value().color();
        QJsonObject colorObject;
        colorObject.insert(QStringLiteral("R"), color.red());
        colorObject.insert(QStringLiteral("G"), color.green());
        colorObject.insert(QStringLiteral("B"), color.blue());
        colorObject.insert(QStringLiteral("A"), color.alpha());
        QJsonObject line;
        line.insert(QStringLiteral("Color"), colorObject);
        line.insert(QStringLiteral("Thickness"), it.value().thickness());
        plotSettings.insert(name, line);
    }
    // Inserted even when no line was written; the reader accepts an empty object and changes
    // nothing.
    object.insert(QStringLiteral("PlotSettings"), plotSettings);
}

void UserSettingsManager::writeCustomLeads(const ECGPreferenceSettings& preferences, QJsonObject& object) const
{
    QJsonArray leads;
    for (const ECGChannelNames lead : preferences.customLeads()) {
        const QString name = m_leadNames.value(lead);
        if (name.isEmpty()) {
            qDebug() << "UserSettingsManager::writeCustomLeads: lead" << static_cast<int>(lead)
                     << "has no name and is not written";
            continue;
        }
        leads.append(name);
    }
    // An empty list must still be written as an empty array: the reader keeps its old list when
    // the key is missing, so only a present array can clear it.
    object.insert(QStringLiteral("CustomLeads"), leads);
}

void UserSettingsManager::writeThermalPrinterSettings(const UserSettings& settings, QJsonObject& root) const
{
    const ECGThermalPrinterSettings printer = settings.ecgThermalPrinterSettings();
    QJsonObject object;
    // JSON has no NaN or infinity. Qt's JSON writer puts null for them, which readDouble() passes
    // over.
    object.insert(QStringLiteral("Speed"), printer.speed());
    object.insert(QStringLiteral("Sensitivity"), printer.sensitivity());
    object.insert(QStringLiteral("Resp"), printer.respCoeff());
    object.insert(QStringLiteral("PlotDistance"), printer.plotDistance());
    root.insert(QStringLiteral("Registration"), object);
}

void UserSettingsManager::writeDeviceFilterSettings(const UserSettings& settings, QJsonObject& root) const
{
    const DeviceFilterState state = settings.deviceFilterState();
    QJsonObject object;
    // A mode missing from its table leaves its key out, and the section is still written with the
    // remaining ones.
    writeName(kMainsNames, state.mainsFilterMode(), QStringLiteral("Mains"), object);
    writeName(kAntiTremorNames, state.antiTremorFilterMode(), QStringLiteral("AntiTremor"), object);
    writeName(kAntiDriftNames, state.antiDriftFilterMode(), QStringLiteral("AntiDrift"), object);
    root.insert(QStringLiteral("Filters"), object);
}

void UserSettingsManager::writeRecordSettings(const UserSettings& settings, QJsonObject& root) const
{
    const ECGRecordSettings record = settings.ecgRecordSettings();
    QJsonObject object;
    object.insert(QStringLiteral("ReadAhead"), record.readAhead());
    // Stored as text while "ReadAhead" is a number, matching valueOf() and readInt() in
    // readRecordSettings().
    writeName(kRecordModeNames, record.recordDurationMode(), QStringLiteral("RecordMode"), object);
    root.insert(QStringLiteral("Recording"), object);
}

void UserSettingsManager::writeUISettings(const UserSettings& settings, QJsonObject& root) const
{
    QJsonObject object;
    // Written even when empty; readUISettings() accepts any string, an empty one included.
    object.insert(QStringLiteral("Language"), settings.uiSettings().language());
    root.insert(QStringLiteral("UserInterface"), object);
}
