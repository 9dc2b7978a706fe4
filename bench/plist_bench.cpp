// Saving and loading a program-sized record: about 1,000 markers and 64 effect
// modules with state bytes and parameters, then 10x the markers. Prints MB/s and
// records/s per operation, and the time ratio between the two sizes (about 10
// when the cost grows linearly).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

using namespace Veltrix;

namespace {

// Marker record whose dictionary reads and writes the three members by address under the keys
// declared below. The constructor first sets them to their unset values, then declares them.
class BenchMarker : public CVTXRecord<BenchMarker> {
public:
    BenchMarker() { resetToUnset(); declareAttributes(); }
    BenchMarker& operator=(const BenchMarker&) = default;
    // Unset means an empty name, the library's unset double and an indeterminate tribool, not zero
    // or false.
    void resetToUnset() override { name.clear(); time = kVTXUnsetDouble; locked = boost::logic::indeterminate; }
    void declareAttributes() override
    {
        m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
        m_dictionary->AddAttribute(new CVTXAttribute<double>("Time", &time));
        m_dictionary->AddAttribute(new CVTXAttribute<boost::logic::tribool>("Locked", &locked));
    }
    void setDefaults() override {}
    void mergeMembers(const BenchMarker&) {}
    std::string name;
    double time;
    boost::logic::tribool locked;
};

// Parameter record of name, value and index, built the same way as the marker.
class BenchParameter : public CVTXRecord<BenchParameter> {
public:
    BenchParameter() { resetToUnset(); declareAttributes(); }
    BenchParameter& operator=(const BenchParameter&) = default;
    void resetToUnset() override { name.clear(); value = kVTXUnsetDouble; index = kVTXUnsetLong; }
    void declareAttributes() override
    {
        m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
        m_dictionary->AddAttribute(new CVTXAttribute<double>("Value", &value));
        m_dictionary->AddAttribute(new CVTXAttribute<VTXLong>("Index", &index));
    }
    void setDefaults() override {}
    void mergeMembers(const BenchParameter&) {}
    std::string name;
    double value;
    VTXLong index;
};

// Effect record with raw state bytes and a list of parameters. The factory given with the list is
// what produces BenchParameter objects for its items.
class BenchEffect : public CVTXRecord<BenchEffect> {
public:
    BenchEffect() { resetToUnset(); declareAttributes(); }
    BenchEffect& operator=(const BenchEffect&) = default;
    void resetToUnset() override { name.clear(); path.clear(); state.clear(); parameters.clear(); }
    void declareAttributes() override
    {
        m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Name", &name));
        m_dictionary->AddAttribute(new CVTXAttribute<std::string>("File Path", &path));
        m_dictionary->AddAttribute(new CVTXAttribute<std::vector<char>>("State", &state));
        m_dictionary->AddAttribute(new CVTXAttribute<VTXObjectList>("Parameters", &parameters, &BenchParameter::create));
    }
    void setDefaults() override {}
    void mergeMembers(const BenchEffect&) {}
    std::string name, path;
    std::vector<char> state;
    VTXObjectList parameters;
};

// Top record: markers and effects sit in maps keyed by number, each map with the factory for its
// element type.
class BenchProgram : public CVTXRecord<BenchProgram> {
public:
    BenchProgram() { resetToUnset(); declareAttributes(); }
    BenchProgram& operator=(const BenchProgram&) = default;
    void resetToUnset() override { name.clear(); markers.clear(); effects.clear(); }
    void declareAttributes() override
    {
        m_dictionary->AddAttribute(new CVTXAttribute<std::string>("Program Name", &name));
        m_dictionary->AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("Marker", &markers, &BenchMarker::create));
        m_dictionary->AddAttribute(new CVTXAttribute<VTXLongToObjectMap>("Effect Module", &effects, &BenchEffect::create));
    }
    void setDefaults() override {}
    void mergeMembers(const BenchProgram&) {}
    std::string name;
    VTXLongToObjectMap markers, effects;
};

// The marker count varies; the 64 effects, each with 4,096 state bytes and 32 parameters, are
// fixed. Each marker and effect is owned by the map entry it is reset into.
boost::shared_ptr<BenchProgram> MakeProgram(int markers)
{
    boost::shared_ptr<BenchProgram> p(new BenchProgram());
    p->name = "Jednání 12 T 345/2026";
    for (int m = 0; m < markers; ++m) {
        auto* marker = new BenchMarker();
        // Names repeat every 60 markers, so more markers do not make longer names. Times step by
        // 1500.5, and markers 0, 3, 6 and so on are locked.
        marker->name = "Recording Started 10:15:" + std::to_string(m % 60);
        marker->time = 1500.5 * m;
        marker->locked = (m % 3) == 0;
        p->markers[m].reset(marker);
    }
    for (int e = 0; e < 64; ++e) {
        auto* effect = new BenchEffect();
        effect->name = "Effect " + std::to_string(e);
        effect->path = "/usr/lib/vst3/Effect.vst3";
        // Each effect's bytes all hold its own index: 262,144 state bytes across the 64 effects.
        effect->state.assign(4096, static_cast<char>(e));
        for (int i = 0; i < 32; ++i) {
            auto* parameter = new BenchParameter();
            parameter->name = "Parameter " + std::to_string(i);
            parameter->value = i / 32.0;
            parameter->index = i;
            effect->parameters.emplace_back(parameter);
        }
        p->effects[e].reset(effect);
    }
    return p;
}

// Runs the work once untimed, then times it `runs` times and returns the middle of the sorted
// times. With 7 runs that is index 3, so up to three outliers on either side do not move it.
double MedianSeconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    work();  // warm-up
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Figures {
    double saveString, loadString, saveFile, loadFile;
    std::size_t bytes;
};

// Saves once to learn the text size used for the MB/s figures, then times four operations. Every
// load fills a new BenchProgram, so load times include building the empty record.
Figures Measure(int markers, const std::string& folder)
{
    auto program = MakeProgram(markers);
    std::string text;
    program->getDictionary()->SaveToString(text);
    const std::string path = folder + "/bench.plist";
    Figures f{};
    f.bytes = text.size();
    const int runs = 7;
    f.saveString = MedianSeconds(runs, [&] { std::string out; program->getDictionary()->SaveToString(out); });
    f.loadString = MedianSeconds(runs, [&] { BenchProgram p; p.getDictionary()->LoadFromString(text); });
    // Each timed save overwrites the same bench.plist that the file loads then read.
    f.saveFile = MedianSeconds(runs, [&] { program->getDictionary()->SaveToFile(path); });
    f.loadFile = MedianSeconds(runs, [&] { BenchProgram p; p.getDictionary()->LoadFromFile(path); });
    // Records per program are the markers, 64 effects counted with their 32 parameters each (33
    // apiece), and the program itself. For 1,000 markers that is 1,000 + 2,112 + 1 = 3,113.
    const double records = markers + 64.0 * 33 + 1;
    std::printf("markers=%d bytes=%zu\n", markers, f.bytes);
    const struct {
        const char* name;
        double seconds;
    } rows[] = {{"SaveToString", f.saveString}, {"LoadFromString", f.loadString}, {"SaveToFile", f.saveFile}, {"LoadFromFile", f.loadFile}};
    for (const auto& row : rows)
        std::printf("  %-15s %9.3f ms %9.1f MB/s %12.0f records/s\n", row.name, row.seconds * 1e3,
                    f.bytes / row.seconds / 1e6, records / row.seconds);
    return f;
}

}  // namespace

int main()
{
    // A fixed folder under the system temporary directory, created if missing and removed with its
    // contents at the end.
    const std::string folder = std::filesystem::temp_directory_path() / "kalx-plist-bench";
    std::filesystem::create_directories(folder);
    const Figures small = Measure(1000, folder);
    const Figures large = Measure(10000, folder);
    // Large over small for each figure. With the effects fixed, records grow from 3,113 to 12,113,
    // about 3.9x rather than tenfold; the size ratio shows how much the text itself grew.
    std::printf("marker-heavy growth (10x markers): save %.2fx, load %.2fx, size %.2fx\n",
                large.saveString / small.saveString, large.loadString / small.loadString,
                double(large.bytes) / small.bytes);
    std::filesystem::remove_all(folder);
    return 0;
}
