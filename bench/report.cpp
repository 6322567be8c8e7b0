// bench_report: turns one run of pool_bench (its JSON results) into docs/benchmarks.md and the plot's data.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;

constexpr std::string_view kUsage =
    "usage: bench_report RESULTS.json MACHINE.txt OUT.md PLOT.dat PLOT.gp PLOT.png\n"
    "Writes the benchmark report, and the data and gnuplot script of its plot, from one pool_bench run.";
// The flatness goal as a fraction: the pipeline's dearest per-worker cost may be at most this far
// above its cheapest, so 0.25 means within 25 %. It sets both the verdict in the markdown and the
// height of the shaded band in the plot.
constexpr double kFlatnessGoal = 0.25;
// The worker counts of every per-worker table row and plot line, in ascending order; Series and
// the Notes' pipeline[0] to pipeline[3] rely on this order, index 0 being 1k and index 3 being 1M.
constexpr long kWorkerCounts[] = {1'000, 10'000, 100'000, 1'000'000};
// NaN marks a figure that was not measured: it passes through arithmetic as NaN, and the
// formatting helpers below turn it into a dash, so a benchmark that did not run leaves a dash in
// the report rather than a number.
const double kMissing = std::numeric_limits<double>::quiet_NaN();
// The number of 4 KiB pages in 64 MiB (16384); the FirstTouch times are divided by it to give
// nanoseconds per 4 KiB page.
constexpr double kTouchPages = 64.0 * 1024 * 1024 / 4096;

// One measurement: the median and the fastest of its repetitions (or its single run), with their
// spread; counters are the median's.
struct Entry {
    // Every figure starts as NaN, so an entry that only failed, or only met aggregates that are
    // ignored, reads as not measured.
    double ns = kMissing;       // real time per iteration, median repetition
    double fastest = kMissing;  // real time per iteration, fastest repetition
    // Taken from the cv aggregate's real_time as it stands, with no unit conversion.
    double spread = kMissing;  // coefficient of variation over the repetitions
    // Copied from each row's repetitions member; it stays 1 for a single run.
    int repetitions = 1;
    // Only members that ReadResults does not list as Google Benchmark's own bookkeeping land here,
    // which leaves the counters the benchmarks set through state.counters.
    std::map<std::string, double> counters;
    // Non-empty when any row of this key reported an error; the figures are then left as they
    // were, NaN unless another row of the same key filled them.
    std::string error;
};

// Converts Google Benchmark's real_time into nanoseconds from its time_unit, so 5 in "ms" gives
// 5e6; any other unit, "ns" included, is returned unchanged.
double ToNanoseconds(double value, const std::string& unit)
{
    if (unit == "us") return value * 1e3;
    if (unit == "ms") return value * 1e6;
    if (unit == "s") return value * 1e9;
    return value;
}

// "Pipeline/1000/repeats:7/real_time" -> "Pipeline/1000": the parts that name the measurement.
std::string KeyOf(const std::string& runName)
{
    std::string key;
    std::istringstream parts(runName);
    for (std::string part; std::getline(parts, part, '/');) {
        // Parts that only describe how a run was set up are dropped, so that the single run, the
        // repetitions and their aggregates of one measurement all fall under one key.
        if (part.starts_with("repeats:") || part.starts_with("iterations:") || part.starts_with("min_time:") ||
            part == "real_time" ||
            part == "manual_time")
            continue;
        // The kept parts are joined with '/' again, so
        // "PeakMemory/pipeline/iterations:1/manual_time" becomes "PeakMemory/pipeline", the key
        // Report looks up.
        key += (key.empty() ? "" : "/") + part;
    }
    return key;
}

std::map<std::string, Entry> ReadResults(const json& results)
{
    // Members that every benchmark row carries as Google Benchmark's bookkeeping; any other
    // numeric member of a row is taken as one of the benchmark's own counters.
    static const std::vector<std::string> kNotCounters = {
        "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
        "repetition_index", "threads", "aggregate_name", "aggregate_unit", "iterations", "real_time",
        "cpu_time", "time_unit", "error_occurred", "error_message"};
    std::map<std::string, Entry> entries;
    for (const json& b : results.at("benchmarks")) {
        // operator[] creates the entry on first sight, so even a benchmark that only failed gets
        // one, holding its error and NaN figures; Report::Error can then tell a failure apart from
        // "not run".
        Entry& entry = entries[KeyOf(b.at("run_name").get<std::string>())];
        // A failed row records its message, or "failed" when it carries none, and adds no figures.
        if (b.value("error_occurred", false)) {
            entry.error = b.value("error_message", "failed");
            continue;
        }
        // A row without run_type counts as a plain iteration.
        const std::string type = b.value("run_type", "iteration");
        entry.repetitions = b.value("repetitions", 1);
        const std::string aggregate = b.value("aggregate_name", "");
        // The coefficient of variation arrives as an aggregate row of its own; only its real_time
        // is kept, as the entry's spread, and the row adds nothing else.
        if (type == "aggregate" && aggregate == "cv") {
            entry.spread = b.at("real_time").get<double>();
            continue;
        }
        // Of the aggregates only median, min and the cv above are read; mean, stddev and any other
        // name are skipped.
        if (type == "aggregate" && aggregate != "median" && aggregate != "min") continue;
        // A single run stands for itself; of repeated runs only the aggregates are read.
        if (type == "iteration" && b.value("repetitions", 1) > 1) continue;
        const double ns = ToNanoseconds(b.at("real_time").get<double>(), b.at("time_unit").get<std::string>());
        // A min aggregate and a single run (whose aggregate name is empty) both set the fastest;
        // the median row does not. For a single run ns and fastest therefore end up equal.
        if (aggregate != "median") entry.fastest = ns;
        // The min row stops here, so ns and the counters never come from the fastest repetition.
        if (aggregate == "min") continue;
        entry.ns = ns;
        // Only numeric members are taken, so strings such as names and labels never become
        // counters.
        for (const auto& [name, value] : b.items())
            if (value.is_number() && std::find(kNotCounters.begin(), kNotCounters.end(), name) == kNotCounters.end())
                entry.counters[name] = value.get<double>();
    }
    return entries;
}

// Read-only lookups over the entries as KeyOf keys them. Every accessor returns kMissing for a key
// or counter that is absent, so callers never test for absence and the formatting helpers print a
// dash.
class Report {
public:
    // The map is taken by value and moved in, so ReadResults' result is not copied.
    explicit Report(std::map<std::string, Entry> entries) : entries_(std::move(entries)) {}

    // A pointer into the map, valid as long as the Report lives; nullptr when the key never
    // appeared in the results.
    const Entry* Find(const std::string& key) const
    {
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second;
    }
    // The median repetition's real time in ns; NaN for an unknown key or one whose rows all
    // failed.
    double Ns(const std::string& key) const
    {
        const Entry* e = Find(key);
        return e ? e->ns : kMissing;
    }
    // A counter of the entry's median row (or its single run); NaN when either the entry or that
    // counter is absent.
    double Counter(const std::string& key, const std::string& name) const
    {
        const Entry* e = Find(key);
        if (!e) return kMissing;
        auto found = e->counters.find(name);
        return found == e->counters.end() ? kMissing : found->second;
    }
    // The fastest repetition's real time in ns, or the single run's; NaN when absent.
    double Fastest(const std::string& key) const
    {
        const Entry* e = Find(key);
        return e ? e->fastest : kMissing;
    }
    // Nanoseconds per worker of a per-worker series, median repetition. Three series are counters
    // of the paired measurements: the pipeline of PipelineScaling's rounds, and the limits timed in
    // turns with the pipeline in PipelineLimits.
    double PerWorker(const std::string& family, long workers) const
    {
        const std::string n = std::to_string(workers);
        // Pipeline comes from the one PipelineScaling entry, one counter per size named after it,
        // such as ns_1000000; like the other paired series it is returned as it stands, with no
        // division by the worker count.
        if (family == "Pipeline") return Counter("PipelineScaling", "ns_" + n);
        // The PipelineLimits families share one entry per size, each series being a different
        // counter of it: PipelineBesideLimits at 1000 reads pipeline_ns of "PipelineLimits/1000".
        if (family == "PipelineBesideLimits") return Counter("PipelineLimits/" + n, "pipeline_ns");
        if (family == "SimdjsonParse") return Counter("PipelineLimits/" + n, "simdjson_ns");
        if (family == "CopyText") return Counter("PipelineLimits/" + n, "copy_ns");
        if (family == "PipelineToRecord") return Counter("PipelineLimits/" + n, "record_ns");
        if (family == "PipelinePages") return Counter("PipelineLimits/" + n, "pages_ns");
        // Any other family has one benchmark per size whose median time covers the whole document,
        // so it is divided by the worker count: 5e8 ns for "Refresh/100000" would give 5000 ns a
        // worker. An unknown family gives NaN.
        return Ns(family + "/" + n) / static_cast<double>(workers);
    }
    // An empty string for an entry that ran without error; "not run" when the key is absent
    // altogether.
    std::string Error(const std::string& key) const
    {
        const Entry* e = Find(key);
        return e ? e->error : "not run";
    }

private:
    std::map<std::string, Entry> entries_;
};

// Formats with a fixed number of decimals; NaN becomes an en dash, so tables show a gap instead of
// "nan".
std::string Fixed(double value, int digits)
{
    if (std::isnan(value)) return "–";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

// Three significant digits at most, without an exponent, for tables.
std::string Short(double value)
{
    if (std::isnan(value)) return "–";
    const double magnitude = std::fabs(value);
    // Decimals fall as the magnitude grows, which keeps about three significant digits: 123.4
    // gives "123", 12.34 "12.3", 1.234 "1.23", 0.1234 "0.123". Below 0.1 fewer digits remain
    // (0.01234 gives "0.012"), which is what Significant is for.
    return Fixed(value, magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3);
}

// Two significant digits, however small, for ratios far below one.
std::string Significant(double value)
{
    // log10 is undefined for zero and below, so such values, and NaN, go straight to Fixed with
    // three decimals; NaN then prints as a dash.
    if (std::isnan(value) || value <= 0) return Fixed(value, 3);
    // The decimals are one minus the decimal exponent: 0.0123 has floor(log10) of −2 and so gets
    // three decimals, "0.012"; 0.05 gives "0.050"; from 10 up the count clamps at zero, so 123
    // stays "123".
    return Fixed(value, std::max(0, 1 - static_cast<int>(std::floor(std::log10(value)))));
}

std::string Ratio(double numerator, double denominator)
{
    // A missing figure on either side, or a denominator of zero or below, gives a dash rather than
    // an infinite or negative ratio; 30 over 12 gives "2.50×".
    if (std::isnan(numerator) || std::isnan(denominator) || denominator <= 0) return "–";
    return Short(numerator / denominator) + "×";
}

// Whole per cent only: 0.1234 gives "12 %".
std::string Percent(double fraction) { return std::isnan(fraction) ? "–" : Fixed(fraction * 100, 0) + " %"; }

std::string Workers(long n)
{
    // Whole thousands and millions only, since the division drops any remainder; the exact counts
    // of kWorkerCounts give "1k", "10k", "100k" and "1M".
    if (n >= 1'000'000) return std::to_string(n / 1'000'000) + "M";
    if (n >= 1'000) return std::to_string(n / 1'000) + "k";
    return std::to_string(n);
}

// Decimal megabytes of 1e6 bytes, not MiB: 104857600 bytes give "105 MB".
std::string Megabytes(double bytes) { return Short(bytes / 1e6) + " MB"; }

// Nanoseconds shown as milliseconds: 2.5e7 ns gives "25.0 ms".
std::string Milliseconds(double ns) { return Short(ns / 1e6) + " ms"; }

// The largest over the smallest per-worker cost, less one.
double Spread(const std::vector<double>& values)
{
    // lo starts at infinity and hi at zero, so the first value sets both.
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (double v : values) {
        // One missing size makes the whole spread unknown, rather than judging flatness on the
        // sizes that did run.
        if (std::isnan(v)) return kMissing;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // For 10, 11 and 12.5 ns a worker this gives 12.5 / 10 − 1 = 0.25, exactly at the goal.
    return hi / lo - 1;
}

// The largest relative difference between two measurements of the same series.
double Disagreement(const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0;
    // Only the sizes both series have are compared, pair by pair at the same index.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (std::isnan(a[i]) || std::isnan(b[i])) return kMissing;
        // Each pair is taken larger over smaller, so the order of the two series does not matter:
        // 10 against 12 gives 0.2 either way.
        worst = std::max(worst, std::max(a[i], b[i]) / std::min(a[i], b[i]) - 1);
    }
    return worst;
}

// One figure per worker count, in kWorkerCounts' order, with NaN wherever a size was not measured.
std::vector<double> Series(const Report& r, const std::string& family)
{
    std::vector<double> values;
    for (long n : kWorkerCounts) values.push_back(r.PerWorker(family, n));
    return values;
}

// Writes the figures as columns (the worker count, then one column per line) and a gnuplot script
// that reads them by column number and draws into pngPath; the script is only written here,
// gnuplot runs it later.
void WritePlot(const Report& r, const std::string& dataPath, const std::string& scriptPath,
               const std::string& pngPath)
{
    // One plotted series: the family passed to PerWorker, its legend title, and gnuplot's style
    // for it.
    struct Line {
        const char* family;
        const char* title;
        const char* style;
    };
    const Line lines[] = {
        {"Pipeline", "pipeline, steady state (heap keeps its pages)", "lw 3 lc rgb '#1f4e9c' pt 7"},
        {"PipelineDefaultHeap", "pipeline, glibc default heap", "lw 2 lc rgb '#c0392b' pt 5 dt 2"},
        {"PipelineHugePages", "pipeline, glibc asked for huge pages", "lw 2 lc rgb '#e67e22' pt 9 dt 3"},
        {"SimdjsonParse", "limit: simdjson DOM parse and walk", "lw 2 lc rgb '#27ae60' pt 11"},
        {"CopyText", "limit: plain copy of the text", "lw 2 lc rgb '#7f8c8d' pt 13"},
        {"NlohmannPipeline", "peer: nlohmann::ordered_json, same pages", "lw 2 lc rgb '#8e44ad' pt 15"},
        {"NlohmannSortedPipeline", "peer: nlohmann::json (sorted map)", "lw 2 lc rgb '#b07cc6' pt 4 dt 4"},
        {"DeviceRefresh", "device: warm refresh over loopback (pool-device)", "lw 3 lc rgb '#111111' pt 6"},
    };
    std::ofstream data(dataPath);
    // The header is a gnuplot comment line naming the columns in the order of lines, so each data
    // column can be matched to its series by eye.
    data << "# workers";
    for (const Line& line : lines) data << ' ' << line.family;
    data << "\n";
    for (long n : kWorkerCounts) {
        data << n;
        for (const Line& line : lines) {
            const double v = r.PerWorker(line.family, n);
            data << ' ';
            // NaN is written as '?', which the script declares missing, so gnuplot leaves a gap at
            // that size instead of failing on "nan".
            if (std::isnan(v)) data << '?';
            else data << v;
        }
        data << "\n";
    }

    std::ofstream gp(scriptPath);
    // noenhanced keeps titles as written, without gnuplot's enhanced-text markup; both axes are
    // logarithmic, and the x range leaves a margin on either side of 1k and 1M.
    gp << "set terminal pngcairo size 1100,760 noenhanced font 'Sans,11'\n"
       << "set output '" << pngPath << "'\n"
       << "set title 'Refresh cost per worker, log scales: the pipeline without network, the device over loopback (lower is better)'\n"
       << "set xlabel 'workers in the document'\n"
       << "set ylabel 'nanoseconds per worker'\n"
       << "set logscale xy\n"
       << "set xrange [700:1400000]\n"
       << "set xtics ('1k' 1000, '10k' 10000, '100k' 100000, '1M' 1000000)\n"
       << "set format y '%g'\n"
       << "set grid xtics ytics mytics\n"
       << "set bmargin 10\n"
       << "set key at screen 0.5, screen 0.02 center bottom box maxrows 4 width -4\n"
       << "set datafile missing '?'\n";
    // The goal as a band: 25 % above the cheapest steady-state size.
    double cheapest = std::numeric_limits<double>::infinity();
    // std::min keeps its first argument when the second is NaN, so unmeasured sizes drop out; if
    // no size was measured, cheapest stays infinite and the band is left out.
    for (long n : kWorkerCounts) cheapest = std::min(cheapest, r.PerWorker("Pipeline", n));
    // The band spans x from 1k to 1M and y from the cheapest cost up to 1.25 times it; its label
    // sits at cheapest / 1.2, just below the band on the log axis.
    if (std::isfinite(cheapest))
        gp << "set object 1 rect from 1000," << cheapest << " to 1000000," << cheapest * (1 + kFlatnessGoal)
           << " fc rgb '#1f4e9c' fs transparent solid 0.18 noborder behind\n"
           << "set label 1 'shaded: the goal, within 25 % of the cheapest size' at 1150," << cheapest / 1.2
           << " tc rgb '#1f4e9c' font 'Sans,10'\n";
    gp << "plot ";
    // Column i + 2 belongs to lines[i], column 1 being the worker count; every entry after the
    // first starts with a backslash and newline, so the whole plot command stays one gnuplot
    // statement.
    for (std::size_t i = 0; i < std::size(lines); ++i)
        gp << (i ? ", \\\n     " : "") << "'" << dataPath << "' using 1:" << i + 2 << " with linespoints "
           << lines[i].style << " ps 1.3 title '" << lines[i].title << "'";
    gp << "\n";
}

// The device where the user is: each goal at 100k and 1M workers, a ratio within the one run.
void WriteDeviceSection(std::ostringstream& md, const Report& r)
{
    // The two sizes the device section reports; each goal holds one threshold per size, at the
    // same index.
    constexpr long kSizes[] = {100'000, 1'000'000};
    const auto counter = [&](const std::string& family, long n, const std::string& name) {
        return r.Counter(family + "/" + std::to_string(n), name);
    };
    // NaN is "not measured", a value at or under the goal "holds", above it "fails" in bold; every
    // goal in this section is an upper bound.
    const auto verdict = [](double value, double goal) {
        return std::isnan(value) ? std::string("not measured") : value <= goal ? std::string("holds") : std::string("**fails**");
    };
    // goals[i] is the goal at kSizes[i]; an infinite one is no goal at that size.
    const auto goalRow = [&](const std::string& label, const std::string& goalText, const double (&goals)[2], bool times,
                             auto value) {
        md << "| " << label << " | " << goalText << " |";
        for (std::size_t i = 0; i < std::size(kSizes); ++i) {
            const double v = value(kSizes[i]);
            // Ratios go through Short with "×"; a plain figure goes through Significant, so
            // 0.00456 keeps two digits as "0.0046" where Short would give "0.005".
            md << " " << (times ? Short(v) + "×" : Significant(v));
            if (std::isfinite(goals[i])) md << " (" << verdict(v, goals[i]) << ")";
            md << " |";
        }
        md << "\n";
    };
    md << "## On the device\n\n"
       << "`pool-device` as the user runs it, in its own process with the product's own heap settings (none of\n"
       << "the suite's `mallopt`, no `GLIBC_TUNABLES`), against the sample service's own program (`sample-service`,\n"
       << "a third process) serving `gen-N`, an account of N workers. The service makes each size's document\n"
       << "once, before it listens (`--static-workers N`), and sends it from memory: a document generated for\n"
       << "each request would put the generation on both sides of every ratio and flatter the device. The suite\n"
       << "drives the device through its standard input, one command at a time, after storing the key\n"
       << "`gen-N` through the settings screen; a command's time runs from the device's echo of it (when it\n"
       << "starts on it) to the text of an `echo` that follows it (when it has finished it, the user defaults\n"
       << "written). A refresh that writes a failure on the console fails the benchmark. The peer is libcurl alone,\n"
       << "in a process of its own started by the suite for each repetition under glibc's defaults, as the device\n"
       << "runs (none of the suite's `mallopt`): four fetches of the same document with the same route and\n"
       << "certificate, a new handle each, into one body buffer kept across them as the device keeps its own\n"
       << "(a fresh buffer per fetch would fault in memory no download needs), each body's length checked against the generated\n"
       << "account (whose text the suite checks equal once). Each repetition launches a device of its own: its\n"
       << "first refresh (which loads the HTTP library and sets up TLS) is set against the peer's first fetch\n"
       << "(libcurl's global set-up, the TLS context and the certificate, libcurl itself linked at the peer's\n"
       << "launch), and the best of its three warm refreshes against the best of the peer's three warm fetches.\n"
       << "The peak resident set is that of a device of its own, the key stored in the same way, refreshed three\n"
       << "times and switched to the summary and back, read from its `/proc` status (`VmHWM`) before it is\n"
       << "switched off; its resident set before the first refresh (`VmRSS`) is the launched device. The\n"
       << "steady state's peak is that of the third refresh and the switches alone, the peak first set back\n"
       << "to the resident set (which holds what the refreshes before kept) through `/proc`'s `clear_refs`.\n"
       << "`show` and `html` run on the workers page in turns with one bare SAX parse of the same page by\n"
       << "libxml2's HTML parser, on one thread in the suite's process, its handlers only counting; the suite\n"
       << "builds the page as the device builds it and checks it as long as the one `html` writes. The bare\n"
       << "parse reads the page through the input reader a file would have, libxml2 2.9.14's quickest way in\n"
       << "(a push of the whole page in one call, or a parse of it in memory, takes longer). The output of\n"
       << "`show` and `html` is read and dropped by the suite; what each adds is its peak resident set\n"
       << "(`VmHWM`, first set back to the resident set through `/proc`'s `clear_refs`) above the resident\n"
       << "set when it began, per byte of the page.\n\n"
       << "| goal, same run | goal | 100k | 1M |\n|---|---:|---:|---:|\n";
    // Used in goal[] for a size that a goal does not cover.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    struct DeviceGoal {
        const char* label;
        const char* goalText;
        double goal[2];  // at 100k, at 1M
        bool times;  // a ratio written as "n×"; otherwise a plain figure
        // family and counter are joined with the size, so "DevicePeak" with "peak_per_document" at
        // 1M reads that counter of "DevicePeak/1000000".
        const char* family;
        const char* counter;
    };
    const DeviceGoal goals[] = {
        {"device first refresh (launch excluded) / curl's first fetch of the same document", "≤ 3× at 100k, ≤ 4× at 1M",
         {3, 4}, true, "DeviceRefresh", "first_per_curl"},
        {"device warm refresh, best of three / curl's warm fetch of it, best of three", "≤ 2× at 100k, ≤ 3× at 1M",
         {2, 3}, true, "DeviceRefresh", "device_per_curl"},
        {"one segment switch / one refresh", "≤ 0.05", {0.05, 0.05}, false, "DeviceRefresh", "switch_per_refresh"},
        {"peak resident set of the device / document size", "≤ 4×", {4, 4}, true, "DevicePeak", "peak_per_document"},
        {"steady-state peak resident set (third refresh) / document size", "≤ 8× at 1M", {kNone, 8}, true,
         "DevicePeak", "steady_peak_per_document"},
        {"`show` of the workers page / one bare libxml2 parse of it", "≤ 1.3× at 1M", {kNone, 1.3}, true,
         "DeviceRender", "show_per_parse"},
        {"what `show` adds to the resident set / page size", "≤ 1× at 1M", {kNone, 1}, true, "DeviceRender",
         "show_adds_per_page"},
        {"what `html` adds to the resident set / page size", "≤ 3×", {3, 3}, true, "DeviceRender", "html_adds_per_page"},
    };
    // One table row per goal, each reading its counter at both sizes.
    for (const DeviceGoal& g : goals)
        goalRow(g.label, g.goalText, g.goal, g.times, [&](long n) { return counter(g.family, n, g.counter); });
    // Startup has a single entry with no size, so its goal is judged here against 1.5, with one
    // cell and a dash for 1M, rather than through the goals table.
    const double startup = r.Counter("Startup", "startup_per_floor");
    md << "| start-up to the first screen / floor program (GNUstep Base, one message) | ≤ 1.5× | "
       << Short(startup) << "× (" << verdict(startup, 1.5) << ") | – |\n\n"
       << "Start-up needs no document, so it has one figure: a launch with no key stored (section 4).\n\n";

    md << "| on the device | 100k | 1M |\n|---|---:|---:|\n";
    // A counter shown as a plain Short figure, one cell per size, with no unit suffix and no
    // verdict.
    const auto msRow = [&](const std::string& label, const std::string& family, const std::string& name) {
        md << "| " << label << " |";
        for (long n : kSizes) md << " " << Short(counter(family, n, name)) << " |";
        md << "\n";
    };
    msRow("device first refresh, ms", "DeviceRefresh", "first_ms");
    msRow("device warm refresh, best of three, ms", "DeviceRefresh", "device_ms");
    msRow("curl's first fetch in its process, ms", "DeviceRefresh", "curl_first_ms");
    msRow("curl's warm fetches, best of three, ms", "DeviceRefresh", "curl_ms");
    msRow("one segment switch, ms", "DeviceRefresh", "switch_ms");
    msRow("`show`, ms", "DeviceRender", "show_ms");
    msRow("`html`, ms", "DeviceRender", "html_ms");
    msRow("one bare libxml2 parse of the workers page, ms", "DeviceRender", "parse_ms");
    md << "| `html` / one bare libxml2 parse of the page |";
    for (long n : kSizes) md << " " << Short(counter("DeviceRender", n, "html_per_parse")) << "× |";
    md << "\n";
    md << "| peak resident set of the device |";
    for (long n : kSizes) md << " " << Megabytes(counter("DevicePeak", n, "peak_bytes")) << " |";
    md << "\n| steady-state peak resident set (third refresh) |";
    for (long n : kSizes) md << " " << Megabytes(counter("DevicePeak", n, "steady_peak_bytes")) << " |";
    md << "\n| resident set of the launched device, before its first document |";
    for (long n : kSizes) md << " " << Megabytes(counter("DevicePeak", n, "launched_bytes")) << " |";
    md << "\n| peak above the launched device / document size |";
    for (long n : kSizes) md << " " << Short(counter("DevicePeak", n, "above_launch_per_document")) << "× |";
    md << "\n| document size |";
    for (long n : kSizes) md << " " << Megabytes(counter("DevicePeak", n, "document_bytes")) << " |";
    md << "\n| workers page size |";
    for (long n : kSizes) md << " " << Megabytes(counter("DeviceRender", n, "page_bytes")) << " |";
    md << "\n\nThe plot below carries the device's warm refresh per worker at every size.\n\n";
    // For every device family and size, an entry that is absent or carries an error gets a line
    // saying so, with Error's message ("not run" when absent).
    for (const char* family : {"DeviceRefresh", "DeviceRender", "DevicePeak"})
        for (long n : kSizes)
            if (const Entry* e = r.Find(std::string(family) + "/" + std::to_string(n)); !e || !e->error.empty())
                md << "- " << family << "/" << n << " was not measured: " << r.Error(std::string(family) + "/" + std::to_string(n)) << "\n";
    md << "\n";
}

void WriteMarkdown(const Report& r, const json& context, const std::string& machine, const std::string& outPath,
                   const std::string& pngName)
{
    // The whole report is built in memory and written to the file in one piece at the end.
    std::ostringstream md;
    // A table row from its cells, each followed by " |".
    const auto row = [&](std::initializer_list<std::string> cells) {
        md << "|";
        for (const std::string& cell : cells) md << " " << cell << " |";
        md << "\n";
    };
    // A header with one column per worker count, then the alignment row, whose "---:" cells
    // right-align the figures.
    const auto perWorkerHeader = [&](const std::string& first) {
        md << "| " << first << " |";
        for (long n : kWorkerCounts) md << " " << Workers(n) << " |";
        md << "\n|---|";
        for (std::size_t i = 0; i < std::size(kWorkerCounts); ++i) md << "---:|";
        md << "\n";
    };
    // One cell per worker count.
    const auto sizeRow = [&](const std::string& label, auto cell) {
        md << "| " << label << " |";
        for (long n : kWorkerCounts) md << " " << cell(n) << " |";
        md << "\n";
    };
    // The ratio of two families' per-worker costs at each size, as medians of separate benchmarks,
    // such as NlohmannPipeline over Pipeline.
    const auto ratioRow = [&](const std::string& label, const std::string& num, const std::string& den) {
        sizeRow(label, [&](long n) { return Ratio(r.PerWorker(num, n), r.PerWorker(den, n)); });
    };
    const auto perWorkerRow = [&](const std::string& label, const std::string& family) {
        sizeRow(label, [&](long n) { return Short(r.PerWorker(family, n)); });
    };
    const auto at = [](const std::string& family, long n) { return family + "/" + std::to_string(n); };
    // A ratio the suite already computed in turns, read as a counter of family/size and printed
    // with "×".
    const auto counterRow = [&](const std::string& label, const std::string& family, const std::string& counter) {
        sizeRow(label, [&](long n) { return Short(r.Counter(at(family, n), counter)) + "×"; });
    };

    // The pipeline's four figures, 1k first, feed the flatness verdict here and the Notes below.
    const std::vector<double> pipeline = Series(r, "Pipeline");
    const double flatness = Spread(pipeline);
    // FirstTouch's median time spread over its 4 KiB pages; NaN when the entry is absent, which
    // then leaves dashes in the Notes.
    const double touchNs = r.Ns("FirstTouch/huge:0") / kTouchPages;
    const double touchHugeNs = r.Ns("FirstTouch/huge:1") / kTouchPages;
    const double bigFaults = r.Counter("PipelineDefaultHeap/1000000", "faults");
    const double peakDocument = r.Counter("PeakMemory/pipeline", "document_bytes");
    const auto peakOf = [&](const std::string& mode) { return r.Counter("PeakMemory/" + mode, "peak_bytes"); };
    const Entry* reference = r.Find("PipelineLimits/1000");
    // The repetition count quoted under Commands is that of PipelineLimits at 1k; it is 0 when
    // that entry is absent.
    const int repetitions = reference ? reference->repetitions : 0;

    md << "# Benchmarks: the refresh pipeline against its limits and its peers\n\n"
       << "Written by `scripts/bench` from one run of the suite in `bench/` (" << context.value("date", "")
       << "); run it again rather than edit this file. Absolute times depend on the machine; the ratios, all\n"
       << "taken within the one run, are the figures to compare between machines.\n\n";

    // The first element of the context's load_avg array, with two decimals; a dash when the member
    // is absent, not an array or empty.
    std::string load = "–";
    if (context.contains("load_avg") && context["load_avg"].is_array() && !context["load_avg"].empty())
        load = Fixed(context["load_avg"][0].get<double>(), 2);
    // The machine file's text is placed as it stands, directly before the load average's item.
    md << "## Machine\n\n" << machine << "- Load average when the run began: " << load << " (1 min)\n\n";

    md << "## Commands\n\n"
       << "```sh\n"
       << "scripts/bench    # does all of the following\n"
       << "cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOOL_BENCH=ON\n"
       << "cmake --build build-bench --target pool_bench bench_report pool-device\n"
       << "build-bench/bench/pool_bench --benchmark_enable_random_interleaving=true \\\n"
       << "    --benchmark_out=build-bench/bench-results.json --benchmark_out_format=json\n"
       << "build-bench/bench/bench_report build-bench/bench-results.json build-bench/machine.txt \\\n"
       << "    docs/benchmarks.md build-bench/benchmarks-per-worker.dat build-bench/benchmarks-per-worker.gp \\\n"
       << "    docs/" << pngName << "\n"
       << "gnuplot build-bench/benchmarks-per-worker.gp\n"
       << "```\n\n"
       << "Each figure is the median of " << repetitions << " repetitions (3 for each nlohmann peer at its\n"
       << "largest size), and the repetitions of all measurements are interleaved at random, so that a spell\n"
       << "of load from elsewhere touches all of them alike. Documents come from `GenerateAccount`, the sample\n"
       << "service's generator: realistic worker names, counters and figures, about 60 bytes a worker.\n"
       << "The suite's process keeps what it frees in its heap (`mallopt(M_MMAP_MAX, 0)` and a 2 GiB trim\n"
       << "threshold, in `bench/main.cpp` only), so that refreshes reuse their buffers as in a steady state;\n"
       << "glibc's defaults are measured in child processes beside it (section 1, and the notes).\n\n";

    md << "## The ratios\n\n";
    // The counter rows here were timed in turns within one benchmark; the nlohmann rows divide
    // medians of separate benchmarks.
    perWorkerHeader("ratio, same run (per worker)");
    counterRow("pipeline / simdjson parse alone", "PipelineLimits", "pipeline_per_simdjson");
    counterRow("pipeline / plain copy of the text", "PipelineLimits", "pipeline_per_copy");
    ratioRow("nlohmann::ordered_json pipeline / pipeline", "NlohmannPipeline", "Pipeline");
    ratioRow("nlohmann::json (sorted map) pipeline / pipeline", "NlohmannSortedPipeline", "Pipeline");
    counterRow("refresh over loopback / curl fetch alone", "Refresh", "refresh_per_curl");
    counterRow("product download alone / curl fetch alone", "Refresh", "download_per_curl");
    md << "\n| ratio, same run | value |\n|---|---:|\n";
    // Reads counters of the single NumberTexts entry, which has no size in its key.
    const auto numbers = [&](const std::string& counter) { return r.Counter("NumberTexts", counter); };
    row({"default number text / `std::to_chars` shortest, doubles", Short(numbers("text_per_to_chars_double")) + "×"});
    row({"default number text / `std::to_chars` general with 15 digits, doubles",
         Short(numbers("text_per_general15_double")) + "×"});
    row({"default number text / `std::to_chars`, 64-bit counters", Short(numbers("text_per_to_chars_int64")) + "×"});
    row({"start-up to the first screen / floor program (GNUstep Base, one message)",
         Short(r.Counter("Startup", "startup_per_floor")) + "×"});
    // The pipeline child's peak over the document size, both reported by the PeakMemory
    // benchmarks.
    row({"peak resident set of the pipeline / document size", Ratio(peakOf("pipeline"), peakDocument)});
    md << "\n";

    WriteDeviceSection(md, r);

    md << "## 1. The pipeline without network, per worker\n\n"
       << "The document text in memory, read by `ParseAccountDocument` and `ReadAccountStats` into an\n"
       << "`AccountStats` as `FetchStats` does, the document dropped, then `BuildWorkersPage` and\n"
       << "`BuildSummaryPage`. The body is copied outside the measured time, as the download made it.\n"
       << "The first row comes from rounds that run every size in turn (a thousand 1k documents, one 1M\n"
       << "document), so that the four figures of a round met the same machine; the limits are timed in\n"
       << "turns with the pipeline, on the same text, within each iteration. Nanoseconds per worker\n"
       << "(lower is better):\n\n";
    perWorkerHeader("series");
    perWorkerRow("**pipeline** (steady state, rounds over all sizes)", "Pipeline");
    perWorkerRow("pipeline, timed in turns with its limits", "PipelineBesideLimits");
    perWorkerRow("of it: read into the record (in turns)", "PipelineToRecord");
    perWorkerRow("of it: both pages from the record (in turns)", "PipelinePages");
    perWorkerRow("both pages from the record, alone", "StatsPages");
    perWorkerRow("the reader's walk alone, no record", "ReaderWalk");
    perWorkerRow("limit: simdjson DOM parse, every member walked (in turns)", "SimdjsonParse");
    perWorkerRow("limit: plain copy of the text (in turns)", "CopyText");
    perWorkerRow("peer: nlohmann::ordered_json, same pages", "NlohmannPipeline");
    perWorkerRow("peer: nlohmann::json, sorted map", "NlohmannSortedPipeline");
    perWorkerRow("pipeline, glibc's default heap (child process)", "PipelineDefaultHeap");
    perWorkerRow("pipeline, glibc asked for huge pages (child process)", "PipelineHugePages");
    // A count of faults per refresh, not divided per worker.
    sizeRow("page faults per refresh, default heap", [&](long n) { return Short(r.Counter(at("PipelineDefaultHeap", n), "faults")); });
    sizeRow("document size", [&](long n) { return Megabytes(r.Counter(at("PipelineLimits", n), "bytes")); });
    sizeRow("both pages' size", [&](long n) { return Megabytes(r.Counter(at("StatsPages", n), "page_bytes")); });
    md << "\n![cost per worker against the number of workers, log scales](" << pngName << ")\n\n";

    // The verdict: "could not be judged" when any size is missing, "holds" at or under the goal,
    // otherwise "does not hold".
    md << "**Goal: the pipeline's cost per worker stays within 25 % from 1k to 1M workers.** In the steady\n"
       << "state the dearest size costs " << Percent(flatness) << " a worker more than the cheapest, so the goal "
       << (std::isnan(flatness) ? "could not be judged" : flatness <= kFlatnessGoal ? "**holds**" : "**does not hold** in this run")
       << ".\nThe median of the rounds' own spreads is " << Percent(r.Counter("PipelineScaling", "spread"))
       << "; the pipeline timed beside its limits, size by size at different moments, spreads by "
       << Percent(Spread(Series(r, "PipelineBesideLimits"))) << ". Under glibc's default heap the spread is "
       << Percent(Spread(Series(r, "PipelineDefaultHeap"))) << ", with huge pages "
       << Percent(Spread(Series(r, "PipelineHugePages"))) << ": the notes say why.\n\n";

    md << "## 2. The default number text against `std::to_chars`\n\n"
       << "4096 doubles like an account's (rewards with many digits, hash rates in hundredths, whole amounts,\n"
       << "and a tenth very small or very large), and 4096 counters, each appended to one reused buffer.\n"
       << "The writers take turns within every iteration, in rotating order, so that the ratios compare\n"
       << "passes that met the same machine:\n\n"
       << "| writer | ns per number |\n|---|---:|\n";
    row({"default number text, double (`AppendNumberText`)", Short(numbers("text_double_ns"))});
    row({"`std::to_chars(double)`, shortest round trip", Short(numbers("to_chars_double_ns"))});
    row({"`std::to_chars(double, general, 15)`, the same format", Short(numbers("to_chars_general15_ns"))});
    row({"default number text, 64-bit counter", Short(numbers("text_int64_ns"))});
    row({"`std::to_chars(int64_t)`", Short(numbers("to_chars_int64_ns"))});
    md << "\n";

    md << "## 3. Refresh over loopback against curl\n\n"
       << "The sample service runs in the suite's process, over TLS on 127.0.0.1, and serves the same\n"
       << "generated document from a file. A refresh is what the refresh button does: a new `HttpClient`,\n"
       << "`GetText` through the device's route and trusted certificate, then the pipeline. The peer is libcurl\n"
       << "alone: a new handle per fetch, the same route, certificate and checks, the body into a `std::string`.\n"
       << "Both fetchers' bodies are checked equal to the document first, and the three take turns within\n"
       << "every iteration, in rotating order, so that the ratios compare fetches that met the same machine.\n"
       << "Milliseconds per fetch:\n\n";
    perWorkerHeader("series");
    // The Refresh counters are already milliseconds per fetch, shown as they stand rather than
    // through PerWorker.
    const auto fetchRow = [&](const std::string& label, const std::string& counter) {
        sizeRow(label, [&](long n) { return Short(r.Counter(at("Refresh", n), counter)); });
    };
    fetchRow("refresh: download and pipeline", "refresh_ms");
    fetchRow("the product's download alone (`HttpClient`)", "download_ms");
    fetchRow("curl fetch alone", "curl_ms");
    md << "\n";

    md << "## 4. Start-up to the first rendered screen\n\n"
       << "`pool-device --device DIR --script FILE`, the script being `show` then `quit`: a device with no key\n"
       << "stored, the application launched and its first screen rendered as text, then switched off. The\n"
       << "first row is a device that has been used before, as the application starts day to day; the second\n"
       << "adds `--fresh`, with which the simulator first wipes the installation (its files, and the user\n"
       << "defaults written out again empty). Both launches are checked once to render the screen and to\n"
       << "report that no key is stored. With no key, the refresh that the main screen starts at launch ends\n"
       << "at once, as the application's rules say, without a request; libcurl and the sample service are\n"
       << "loaded only when first used, so these launches load neither (with a key stored, the launch's\n"
       << "refresh costs what the section on the device gives for a refresh). The floor is `bench_floor`,\n"
       << "built by the suite: a program that links GNUstep Base and sends one message. The launches take\n"
       << "turns, four rounds a repetition; each is a whole process, spawned and waited for. A launch's\n"
       << "ratio to the floor is the median of each repetition's own ratio, the figure of the goal above;\n"
       << "the milliseconds are each launch's median, which may come from other repetitions.\n\n"
       << "| launch | ms | × floor |\n|---|---:|---:|\n";
    // ratioCounter: the repetitions' own ratio where the suite keeps one, else the ratio of the medians.
    const auto launchRow = [&](const std::string& label, const std::string& counter, const std::string& ratioCounter) {
        // With a ratio counter, the repetitions' own median ratio is shown; without one, the
        // counter's median is divided by floor_ms's median, so the floor row itself reads 1.00×.
        const double ratio = ratioCounter.empty() ? r.Counter("Startup", counter) / r.Counter("Startup", "floor_ms")
                                                  : r.Counter("Startup", ratioCounter);
        // Ratio with a denominator of 1.0 only formats the ratio, with "×" and a dash for NaN.
        row({label, Short(r.Counter("Startup", counter)), Ratio(ratio, 1.0)});
    };
    launchRow("`pool-device`, to its first screen and out", "device_ms", "startup_per_floor");
    launchRow("`pool-device --fresh`: the installation wiped first", "fresh_ms", "fresh_per_floor");
    launchRow("the floor: `bench_floor`, GNUstep Base linked and one message sent", "floor_ms", "");
    launchRow("an empty process (`/bin/true`)", "empty_ms", "");
    // Ns is NaN both when Startup is absent and when it only failed, so this line covers either
    // case.
    if (std::isnan(r.Ns("Startup"))) md << "\nStart-up was not measured: " << r.Error("Startup") << "\n";
    md << "\n";

    md << "## 5. Peak memory for a 100 MB document\n\n"
       << "One child process per row reads a generated document of " << Megabytes(peakDocument)
       << " in 16 KiB pieces into one `std::string` reserved to its length,\n"
       << "as the download does, then does what the row names, under glibc's default heap. The peak resident\n"
       << "set is the child's own high-water mark (`VmHWM`; `wait4`'s figure would include the suite's own,\n"
       << "which a spawned child carries until its exec).\n\n"
       << "| child | peak resident set | × document | ms |\n|---|---:|---:|---:|\n";
    // Each row reads PeakMemory/<mode>; its ms column is the child's single manually timed run,
    // converted from ns.
    for (const auto& [label, mode] : std::vector<std::pair<std::string, std::string>>{
             {"the process alone", "start"},
             {"and the body downloaded", "body"},
             {"and simdjson's parse of it (the limit)", "simdjson"},
             {"and the whole pipeline, both pages built", "pipeline"}})
        row({label, Megabytes(peakOf(mode)), Ratio(peakOf(mode), peakDocument), Short(r.Ns("PeakMemory/" + mode) / 1e6)});
    md << "\n";

    md << "## Notes\n\n"
       << "- **The goal is judged in the steady state.** From 1k to 1M workers the pipeline costs "
       << Short(pipeline[0]) << ", " << Short(pipeline[1]) << ", " << Short(pipeline[2]) << " and " << Short(pipeline[3])
       << " ns a worker.\n"
       << "  What growth there is sits in reading the document and comes from the memory hierarchy, not from\n"
       << "  a step that grows with n²: at 1M the text, simdjson's tape and the reader's name index no longer\n"
       << "  fit in the caches. simdjson alone grows by " << Percent(Spread(Series(r, "SimdjsonParse")))
       << " over the same range (" << Short(r.PerWorker("SimdjsonParse", 1'000)) << " to "
       << Short(r.PerWorker("SimdjsonParse", 1'000'000)) << " ns), and the reader's index of\n"
       << "  one large object (`LookUpEveryMember`: built, then every member looked up in order) costs "
       << Short(r.PerWorker("LookUpEveryMember", 1'000)) << " ns a\n"
       << "  member at 1k and " << Short(r.PerWorker("LookUpEveryMember", 1'000'000))
       << " ns at 1M, its hash table's random writes missing the cache. Between them they\n"
       << "  explain most of the pipeline's growth of " << Short(pipeline[3] - pipeline[0])
       << " ns a worker; the pages' cost varies by " << Percent(Spread(Series(r, "PipelinePages")))
       << ". The index is built once a refresh,\n"
       << "  in one pass with prefetching, and the walk in document order then only confirms the expected\n"
       << "  next name, so nothing grows faster than n. No product code was changed for the goal.\n"
       << "- **glibc's default heap is not flat here, and why.** glibc serves every block above 32 MiB with a\n"
       << "  fresh mapping (its dynamic mmap threshold stops there), and gives the top of its heap back after\n"
       << "  large frees, so a refresh may fault its memory in anew, one fault per 4 KiB page. On this machine\n"
       << "  a first touch costs " << Fixed(touchNs / 1e3, 1) << " µs a page (" << Fixed(touchHugeNs / 1e3, 2)
       << " µs a 4 KiB share of a huge page), many times\n"
       << "  a bare-metal fault: it is a nested virtual machine. At 1M workers a default-heap refresh takes\n"
       << "  " << Short(bigFaults) << " faults, about " << Milliseconds(bigFaults * touchNs) << " of its "
       << Milliseconds(r.Ns("PipelineDefaultHeap/1000000"))
       << " (the workers page alone is " << Megabytes(r.Counter("StatsPages/1000000", "page_bytes"))
       << "); at 1k, heap trimming\n"
       << "  makes even small buffers fault again. This cost follows the bytes allocated, so it is linear as\n"
       << "  well, but it is the machine's price rather than the code's work: it goes once buffers are reused\n"
       << "  (the steady state) and mostly goes with `GLIBC_TUNABLES=glibc.malloc.hugetlb=1`. The device's\n"
       << "  `main` sets a fixed 32 MiB mapping threshold and keeps up to 64 MiB of freed heap, so that\n"
       << "  smaller refreshes reuse their buffers warm while an idle device's memory stays bounded.\n"
       << "- **Where the time goes.** At 100k workers reading the document into the record costs "
       << Short(r.PerWorker("PipelineToRecord", 100'000)) << " ns a\n"
       << "  worker and the pages " << Short(r.PerWorker("PipelinePages", 100'000))
       << " ns; simdjson's own parse would be " << Short(r.PerWorker("SimdjsonParse", 100'000))
       << " ns of the reading. Beyond simdjson's parse, the reading builds one name index, for the\n"
       << "  workers object (the duplicate-name rule needs it), whose hash table's writes miss the cache at\n"
       << "  large sizes; a worker's three-member object gets no index: its members are read straight from the\n"
       << "  parse in one pass, the last occurrence of a name winning. The record copies each name.\n"
       << "- **The default number text** rounds every double from its exact decimal expansion (up to 767\n"
       << "  digits) so that a half rounds away from zero on the exact value; that makes it "
       << Short(numbers("text_per_to_chars_double")) << "× of\n"
       << "  `to_chars`. The pages hold two doubles, so it does not show in the pipeline; counters, which the\n"
       << "  workers page is full of, cost " << Short(numbers("text_per_to_chars_int64")) << "× of `to_chars`.\n"
       << "- **The peer is quadratic.** `nlohmann::ordered_json` keeps an object's members in a vector and finds\n"
       << "  each by a linear search, while parsing too, so an object of n workers costs n²/2 name comparisons:\n"
       << "  " << Milliseconds(r.Ns("NlohmannPipeline/100000"))
       << " a refresh at 100k workers, some 100 times that at 1M, which is why 1M is not run. Its pages\n"
       << "  are checked equal to the product's before it is timed. The sorted `nlohmann::json` is not\n"
       << "  quadratic but lists the workers in name order, so its workers page is not the application's; it\n"
       << "  still costs " << Ratio(r.PerWorker("NlohmannSortedPipeline", 100'000), r.PerWorker("Pipeline", 100'000))
       << " of the pipeline at 100k workers.\n"
       << "- **Refresh against curl.** The product's download costs "
       << Short(r.Counter("Refresh/100000", "download_per_curl")) << "× of libcurl alone at 100k workers: it is libcurl with\n"
       << "  a few checks. A refresh adds the pipeline to that. For small accounts both are mostly the TLS\n"
       << "  handshake of a new connection, since the application makes a new client for every refresh.\n"
       << "- **Peak memory.** The whole pipeline peaks at " << Ratio(peakOf("pipeline"), peakDocument)
       << " the document's size: the body, simdjson's tape and strings, the\n"
       << "  reader's index and the record, then the record and both pages. The body alone takes "
       << Ratio(peakOf("body") - peakOf("start"), peakDocument) << " the\n"
       << "  document above the bare process: the download reserves the body's declared length, so the body is\n"
       << "  one buffer, never an old and a new one at once.\n"
       << "- **On the device.** A perf profile of 1M-worker refreshes on the device (taken while this section\n"
       << "  was written, not by `scripts/bench`) put nearly half of the device's processor time in the kernel,\n"
       << "  mapping, zeroing and unmapping memory touched for the first time (the body, simdjson's buffers,\n"
       << "  the record and the pages are new on every refresh), a sixth in reading the parse into the record,\n"
       << "  an eighth in simdjson's parse and a tenth in the pages and the labels; the rest of a refresh's time\n"
       << "  is waiting for the service, which generates the account anew for each request (curl waits too).\n"
       << "  The device's peak comes where the order of a refresh's steps puts the most at once: while the\n"
       << "  new document is parsed, the body and simdjson's buffers (about three times the document) stand\n"
       << "  beside the last refresh's record, which must survive a failed parse, and its pages, whose shown\n"
       << "  page stays on the screen until the new one is built; the text is freed as soon as it is parsed.\n"
       << "  The launched device's own resident set (the row above: GNUstep, ICU's data, the libraries) is\n"
       << "  nearly four times a 100k-worker document by itself. Start-up beyond the floor is GNUstep's user\n"
       << "  defaults (its locale and language tables), the number formatter and the interface files.\n"
       << "  `show` reads the page in one parse by libxml2's HTML parser on one thread, its lines written as\n"
       << "  the parser gives them, so that they are those of one parse on any page and any machine; beyond\n"
       << "  the bare parse it costs its handlers' work and the dropping of NULs as the page is read.\n"
       << "- **Noise.** The machine may be shared (load average " << load
       << " when the run began), and this nested virtual machine\n"
       << "  shifts speed by tens of per cent from one second to the next: the two measurements of the same\n"
       << "  pipeline (the first two rows of section 1) differ by up to " << Percent(Disagreement(Series(r, "Pipeline"), Series(r, "PipelineBesideLimits")))
       << " at one size, which is why\n"
       << "  ratios and the goal come from runs taken in turns. Google Benchmark from Debian reports itself as\n"
       << "  a debug build; that concerns its own bookkeeping, not the code measured.\n";

    // The file is opened only here, so an exception while the sections are built, such as a
    // context value of the wrong type, leaves any earlier report unchanged.
    std::ofstream(outPath) << md.str();
}

}  // namespace

// Google Benchmark writes a statistic it cannot compute (the variation of a counter whose mean is
// 0) as a bare NaN, which JSON has no word for; such a value becomes null, which is no counter.
std::string WithoutNonNumbers(std::string text)
{
    for (const std::string_view word : {"-NaN", "NaN", "-nan", "nan", "-Infinity", "Infinity", "-inf", "inf"}) {
        // A word is looked for only as a member's value, right after ": ".
        const std::string value = ": " + std::string(word);
        for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at)) {
            const std::size_t end = at + value.size();
            // The match must end the value: followed by ',', a newline or '}', or at the very end
            // of the text. Otherwise the search resumes past it, so ": nanx" stays; `"x": -nan,`
            // becomes `"x": null,`.
            if (end < text.size() && text[end] != ',' && text[end] != '\n' && text[end] != '}') {
                at = end;
                continue;
            }
            // The search then resumes at the same position, where ": null" cannot match, so it
            // moves on.
            text.replace(at, value.size(), ": null");
        }
    }
    return text;
}

int main(int argc, char** argv)
{
    // The program name plus the six paths of kUsage.
    if (argc != 7) {
        std::cerr << kUsage << "\n";
        return 2;
    }
    try {
        std::ifstream resultsFile(argv[1]);
        std::stringstream resultsText;
        resultsText << resultsFile.rdbuf();
        // nlohmann's parser rejects bare NaN and Infinity, so they are turned into null before
        // parsing; an empty or unreadable results file fails here and ends in the catch below.
        const json results = json::parse(WithoutNonNumbers(resultsText.str()));
        std::ifstream machineFile(argv[2]);
        std::stringstream machine;
        // A machine file that cannot be opened gives empty text rather than an error.
        machine << machineFile.rdbuf();
        const Report report(ReadResults(results));
        const std::string png = argv[6];
        // The image's file name, which the markdown links to: what follows the last '/', or the
        // whole argument when it has none, since npos + 1 wraps to 0.
        const std::string pngName = png.substr(png.find_last_of('/') + 1);
        // Results without a context get an empty object, so the markdown prints an empty date and
        // a dash for the load.
        WriteMarkdown(report, results.value("context", json::object()), machine.str(), argv[3], pngName);
        WritePlot(report, argv[4], argv[5], png);
    } catch (const std::exception& failure) {
        // Any std::exception, such as a parse error or a missing "benchmarks" or "run_name" member
        // read through at(), ends the program with status 1.
        std::cerr << "bench_report: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
