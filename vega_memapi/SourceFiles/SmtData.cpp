#include "SmtData.h"

#include <array>
#include <vector>

namespace vega {

const SmtKindRow* FindSmtKind(const SmtContainerSettings& settings, uint8_t kind)
{
    for (const SmtKindRow& row : settings.kinds) {
        if (row.kind == kSmtKindTableEnd)
            return nullptr;
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

bool IsSmtContainerKind(const SmtContainerSettings& settings, uint8_t kind)
{
    const SmtKindRow* row = FindSmtKind(settings, kind);
    return row != nullptr && row->classFlags == kSmtClassNamedContainer;
}

namespace {

// Builds a kind table from runs of kinds that share one version and class.
struct KindRun {
    uint8_t first;
    uint8_t last;
    uint16_t version;
    uint8_t classFlags;
};

std::vector<SmtKindRow> BuildKindTable(std::initializer_list<KindRun> runs, uint16_t endVersion)
{
    std::vector<SmtKindRow> rows;
    for (const KindRun& run : runs)
        for (unsigned k = run.first; k <= run.last; ++k)
            rows.push_back({run.version, static_cast<uint8_t>(k), run.classFlags});
    rows.push_back({endVersion, kSmtKindTableEnd, kSmtClassNamedRecordFile});
    return rows;
}

constexpr uint8_t C = kSmtClassNamedContainer;
constexpr uint8_t R = kSmtClassNamedRecordFile;

// The JN8S kinds; the DV5 files use the same kinds with their own version.
std::vector<SmtKindRow> Jn8sKinds(uint16_t v)
{
    return BuildKindTable({{0, 0, v, C}, {2, 5, v, C},
                           {16, 16, v, R}, {18, 18, v, R}, {32, 32, v, R}, {49, 62, v, R}, {64, 74, v, R},
                           {80, 84, v, R}, {96, 96, v, R}, {112, 112, v, R}, {240, 244, v, R}},
                          v);
}

} // namespace

const SmtContainerSettings& TqContainerSettings()
{
    constexpr uint16_t v = 0x170;
    // Order matters only for lookups, which stop at the first row of a kind.
    static const std::vector<SmtKindRow> kinds = BuildKindTable(
        {{0, 0, v, C}, {2, 5, v, C},
         {16, 16, v, R}, {18, 18, v, R}, {32, 32, v, R}, {128, 134, v, R}, {138, 138, 0x400, R},
         {140, 140, 0x500, R}, {192, 192, v, R}, {49, 60, v, R}, {61, 61, 0x500, R}, {62, 68, v, R},
         {75, 76, v, R}, {69, 74, v, R}, {80, 84, v, R}, {96, 96, v, R}, {112, 112, v, R}, {240, 244, v, R}},
        v);
    static const SmtContainerSettings settings{kinds, std::nullopt, std::nullopt, std::nullopt};
    return settings;
}

// DV5 files are known only by their format version 0x100; they take the
// JN8S kinds, the nearest family whose kinds are fully known.
const SmtContainerSettings& Dv5ContainerSettings()
{
    static const std::vector<SmtKindRow> kinds = Jn8sKinds(0x100);
    static const SmtContainerSettings settings{kinds, std::nullopt, std::nullopt, std::nullopt};
    return settings;
}

const SmtContainerSettings& Jn8sContainerSettings()
{
    static const std::vector<SmtKindRow> kinds = Jn8sKinds(0x350);
    static const SmtContainerSettings settings{kinds, std::nullopt, std::nullopt, uint16_t{0x350}};
    return settings;
}

const SmtContainerSettings& Kx3bContainerSettings()
{
    constexpr uint16_t v = 0x200;
    static const std::vector<SmtKindRow> kinds = BuildKindTable(
        {{0, 0, v, C}, {2, 3, v, C},
         {16, 16, v, R}, {32, 32, v, R}, {49, 61, v, R}, {65, 68, v, R}, {80, 80, v, R}, {96, 96, v, R},
         {112, 112, v, R}, {240, 244, v, R}},
        v);
    static const SmtContainerSettings settings{kinds, uint16_t{0x200}, uint16_t{0x100}, uint16_t{0x200}};
    return settings;
}

} // namespace vega
