// The analysis dump reader over dumps of about 1 MB: one as the analysis
// library writes it (every list on its own), one whose lists are nested in
// each other, and one whose channels are nested in each other as well.

#include "reportdata/mirvandata.h"
#include "syntheticrecord.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// The values double as benchmark arguments: DenseRange runs from Flat to NestedChannels and the
// argument is cast back, so they must stay consecutive.
enum Shape { Flat = 0, NestedLists = 1, NestedChannels = 2 };

// The three shapes hold nearly the same number of values, so their times compare nesting and not
// size. One value element is 16 characters; Flat writes 81 tags of 64 values, 5184 per lead or
// about 83,000 characters.
QString dumpOf(Shape shape)
{
    static const QStringList tags{
        "aIzol", "aP",   "aP1",  "aP2",   "aN",     "aQ",  "ar",  "arh",  "aR",   "aR1",   "aR2",   "as",  "ash",
        "aS",    "aS1",  "aS2",  "aJ",    "aST1",   "aST2", "aST3", "aT",  "aT1",  "aT2",   "aTp",   "aTm", "RR",
        "QT",    "QTc",  "dP",   "dP1",   "dP2",    "dQ",  "PQint", "PQseg", "QRS", "ST",   "dT",    "dT1", "dT2",
        "dr",    "drh",  "dR",   "dR1",   "dR2",    "ds",  "dsh", "dS",   "dS1",  "dS2",   "RPEAK", "INTDEF",
        "P0",    "P",    "P1",   "Ph",    "P2",     "N",   "Q",   "R0",   "r",    "rh",    "R",     "R1",  "Rh",
        "Rhh",   "Rhhh", "R2",   "S0",    "s",      "sh",  "S",   "S1",   "S2",   "Sh",    "Shh",   "J",   "T0",
        "T",     "T1",   "Th",   "T2"};
    const QString value = QStringLiteral("<value>7</value>");
    QString dump = QStringLiteral("---DUMP DATAIZMER---\n<ecg_params><freq>500</freq></ecg_params>\n<global></global>\n");
    for (int lead = 0; lead < MirvanData::LeadCount; ++lead) {
        dump += QStringLiteral("<channel num=") + QString::number(lead) + QStringLiteral(">\n");
        if (shape == Flat) {
            for (const QString& tag : tags)
                dump += "<" + tag + ">" + value.repeated(64) + "</" + tag + ">\n";
        } else if (shape == NestedLists || lead == MirvanData::LeadCount - 1) {
            // Each list is opened inside the one before, so the values all sit in the innermost,
            // T2. With nested channels only the last lead gets here, and its 62000 values stand
            // for those of all the leads.
            for (const QString& tag : tags)
                dump += "<" + tag + ">";
            dump += value.repeated(shape == NestedLists ? 5200 : 62000);
            // Closed in reverse order, to keep the nesting well formed.
            for (int k = tags.size() - 1; k >= 0; --k)
                dump += "</" + tags[k] + ">";
        }
        if (shape != NestedChannels)
            dump += QStringLiteral("</channel>\n");
    }
    // The channels were left open in the loop, each inside the one before, and are closed together
    // here.
    if (shape == NestedChannels)
        dump += QStringLiteral("</channel>").repeated(MirvanData::LeadCount);
    return dump + QStringLiteral("---DUMP END---\n");
}

void BM_AnalysisDumpReader(benchmark::State& state)
{
    const QString dump = dumpOf(static_cast<Shape>(state.range(0)));
    const QtMessageHandler previous = qInstallMessageHandler(bench::quietMessages);
    for (auto _ : state) {
        // A fresh object for each pass keeps one parse from adding to the lists of another; its
        // construction and destruction are timed too.
        MirvanData set;
        set.parseXmlOutput(dump);
        // The last lead's T2 is filled in every shape.
        benchmark::DoNotOptimize(set.T2[MirvanData::LeadCount - 1].size());
    }
    qInstallMessageHandler(previous);
    // QString stores UTF-16, so each unit of size() counts as two bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dump.size() * 2);
}
BENCHMARK(BM_AnalysisDumpReader)->DenseRange(Flat, NestedChannels)->Unit(benchmark::kMillisecond);

} // namespace
