#include "reports/drawplots.h"

#include <array>

using UBPChannels::UBPChannelNames;

namespace {

// Indexed by DrawPlots::DrawMode.
const std::array<const char*, 4> modeNames{"1x12", "2x6", "4x3", "1x1"};

constexpr std::size_t leadSystemCount = 6;
constexpr std::size_t channelCount = static_cast<std::size_t>(UBPChannelNames::UBP_RESP) + 1;

// The label of each drawing channel (rows, indexed by UBPChannelNames) in
// each lead system (columns, indexed by LeadSystems::LeadSystem: standard,
// Nehb, Frank, Slopak, Cabrera, user-defined). "-" marks a channel that the
// system does not show.
using NameRow = std::array<const char*, leadSystemCount>;
const std::array<NameRow, channelCount> leadChannelNames{{
    {"-", "-", "-", "-", "-", "-"},                   // none
    {"I", "D", "X", "I", "I", "I"},                   // I
    {"II", "A", "Y", "II", "II", "II"},               // II
    {"III", "J", "Z", "III", "III", "III"},           // III
    {"aVF", "-", "-", "aVF", "aVF", "aVF"},           // aVF
    {"aVR", "-", "-", "aVR", "-aVR", "aVR"},          // aVR
    {"aVL", "-", "-", "aVL", "aVL", "aVL"},           // aVL
    {"V1", "-", "-", "V1", "V1", "V1"},               // V1
    {"V2", "-", "-", "V2", "V2", "V2"},               // V2
    {"V3", "-", "-", "V3", "V3", "V3"},               // V3
    {"V4", "-", "-", "V4", "V4", "V4"},               // V4
    {"V5", "-", "-", "V5", "V5", "V5"},               // V5
    {"V6", "-", "-", "V6", "V6", "V6"},               // V6
    {"-", "-", "-", "S1", "-", "-"},                  // S1
    {"-", "-", "-", "S2", "-", "-"},                  // S2
    {"-", "-", "-", "S3", "-", "-"},                  // S3
    {"-", "-", "-", "S4", "-", "-"},                  // S4
    {"QRS", "QRS", "QRS", "QRS", "QRS", "QRS"},       // QRS mark
    {"BPM", "BPM", "BPM", "BPM", "BPM", "BPM"},       // heart rate
    {"Resp", "Resp", "Resp", "-", "Resp", "Resp"},    // respiration
}};

QString nameInSystem(LeadSystems::LeadSystem system, UBPChannelNames channel)
{
    const int row = static_cast<int>(channel);
    if (row < 0 || row >= static_cast<int>(channelCount))
        return QStringLiteral("-");
    return QString::fromLatin1(
        leadChannelNames[static_cast<std::size_t>(row)][static_cast<std::size_t>(system)]);
}

// Where UBPpacket::channels keeps each lead.
enum class Stored : int { None = -1, I = 0, II, III, aVR, aVL, aVF, V1, V2, V3, V4, V5, V6 };

// The stored lead of the drawing channels that read a lead value, indexed
// by UBPChannelNames (the S1 to S4 channels of the Slopak system read the
// limb leads of the same slots).
const std::array<Stored, static_cast<std::size_t>(UBPChannelNames::UBP_S4) + 1> storedLeadOfChannel{
    Stored::None, Stored::I,  Stored::II, Stored::III, Stored::aVF, Stored::aVR,
    Stored::aVL,  Stored::V1, Stored::V2, Stored::V3,  Stored::V4,  Stored::V5,
    Stored::V6,   Stored::I,  Stored::II, Stored::III, Stored::aVF,
};

} // namespace

QString DrawPlots::getModeName(DrawMode mode)
{
    const int index = static_cast<int>(mode);
    if (index < 0 || index >= static_cast<int>(modeNames.size()))
        return QStringLiteral("???");
    return QString::fromLatin1(modeNames[static_cast<std::size_t>(index)]);
}

QString DrawPlots::getLeadChannelName(UBPChannelNames channel, LeadSystems::LeadSystem system)
{
    switch (system) {
    case LeadSystems::LeadSystem::Standart:
        return mapLeadChannelNameForStandart(channel);
    case LeadSystems::LeadSystem::Nab:
        return mapLeadChannelNameForNab(channel);
    case LeadSystems::LeadSystem::Frank:
        return mapLeadChannelNameForFrank(channel);
    case LeadSystems::LeadSystem::Slopak:
        return mapLeadChannelNameForSlopak(channel);
    case LeadSystems::LeadSystem::Kabrera:
        return mapLeadChannelNameForKabrera(channel);
    case LeadSystems::LeadSystem::User:
        return mapLeadChannelNameForUser(channel);
    }
    return QStringLiteral("???");
}

double DrawPlots::getValueForChannel(const UBPpacket& packet, const UBPChannelNames& channel)
{
    switch (channel) {
    case UBPChannelNames::UBP_QRS:
        return packet.qrs ? 1000.0 : 0.0;
    case UBPChannelNames::UBP_BPM:
        return packet.heartRate * 5.0;
    case UBPChannelNames::UBP_RESP:
        return packet.resp;
    default:
        break;
    }
    const int index = static_cast<int>(channel);
    if (index < 0 || index >= static_cast<int>(storedLeadOfChannel.size()))
        return 0.0;
    const Stored slot = storedLeadOfChannel[static_cast<std::size_t>(index)];
    if (slot == Stored::None)
        return 0.0;
    return packet.channels[static_cast<int>(slot)];
}

double DrawPlots::getValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list)
{
    if (index < 0 || index >= list.size())
        return 0.0;
    const leadListItem& item = list.at(index);
    const double value = getValueForChannel(packet, static_cast<UBPChannelNames>(item.channel));
    return item.inverted == 1 ? -value : value;
}

double DrawPlots::getPrintValueForChannel(const UBPpacket& packet, int index, const QList<leadListItem>& list)
{
    // In 64 bits: a negative index far below zero must not wrap into the list.
    const qint64 row = static_cast<qint64>(list.size()) - index;
    if (row < 0 || row >= list.size())
        return 0.0;
    const float microvolts = static_cast<float>(getValueForChannel(packet, static_cast<int>(row), list));
    return static_cast<double>(microvolts / 1000.0f);
}

QString mapLeadChannelNameForStandart(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Standart, channel);
}

QString mapLeadChannelNameForNab(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Nab, channel);
}

QString mapLeadChannelNameForFrank(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Frank, channel);
}

QString mapLeadChannelNameForSlopak(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Slopak, channel);
}

QString mapLeadChannelNameForKabrera(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::Kabrera, channel);
}

QString mapLeadChannelNameForUser(UBPChannelNames channel)
{
    return nameInSystem(LeadSystems::LeadSystem::User, channel);
}
