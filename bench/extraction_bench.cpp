// Extraction by CGameRemoteConfig::OnUnzipFile side by side with `unzip`, `bsdtar`, an
// earlier build of the launcher (optional) and two limits, on archives generated once
// into a cache folder:
//   mixed    1 GiB in 2,000 entries of mixed sizes and kinds (text, binaries, already
//            compressed assets)
//   zip64    4.5 GiB in 2,000 entries of the same mix: past 4 GiB, so zip64
//   small    10,000 small files (45 MB)
//   tiny     100,000 tiny files in 1,000 folders: the cost per entry
//   million  1,000,000 tiny files in 1,000 folders (one round: each contender takes minutes)
// Every contender runs as its own process into an emptied folder, the contenders
// interleaved round by round; the figures are medians of wall time and of peak resident
// memory. The decode+write limit is a program of its own (DecodeWriteLimit) that does an
// extraction's unavoidable work on as many threads as the launcher: every entry decoded
// whole with libdeflate, checked and written, in no order. The inflate limit is the summed
// single-thread time of inflating and checking every entry in memory, divided by the
// launcher's worker count.
// Usage: extraction_bench [--rounds N] [--archives NAME,...] [--baseline PROGRAM] [cache folder]
//   (cache folder: default $XDG_CACHE_HOME/velkar-bench; NAME: those above, default all;
//   PROGRAM: this benchmark built from an earlier launcher, run as
//   `PROGRAM --extract ARCHIVE FOLDER`).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <libdeflate.h>
#include <memory>
#include <minizip/unzip.h>
#include <sched.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

#include "Stopwatch.h"
#include "TimedRun.h"
#include "app/CWebApp.h"
#include "install/CGameRemoteConfig.h"
#include "support/DecodeWriteLimit.h"
#include "support/GameContent.h"
#include "testkit/FileBytes.h"
#include "testkit/Median.h"
#include "testkit/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

struct ArchiveShape {
    std::string key;  // its name for --archives
    std::string file;
    int entries;      // of sizes spread evenly on a log scale between these
    int folders;
    double smallestLog2;
    double largestLog2;
    std::uint64_t totalBytes;  // the sizes scaled to this sum; 0: not scaled
    int rounds = 0;            // 0: as many as asked
};

const std::vector<ArchiveShape> kShapes{
    {"mixed", "extract-1GiB-2000.zip", 2000, 40, 10, 25, 1ull << 30},
    {"zip64", "extract-4.5GiB-zip64.zip", 2000, 40, 10, 25, 9ull << 29},
    {"small", "extract-small-10000.zip", 10000, 100, 9, 14, 0},
    {"tiny", "extract-tiny-100000.zip", 100000, 1000, 6, 9, 0},
    {"million", "extract-million-1000000.zip", 1000000, 1000, 6, 9, 0, 1},
};

std::vector<std::uint64_t> EntrySizes(const ArchiveShape& shape) {
    Xorshift random{42};
    std::vector<double> weights;
    double sum = 0;
    for (int i = 0; i < shape.entries; ++i) {
        const double exponent = shape.smallestLog2 + (shape.largestLog2 - shape.smallestLog2) *
                                                          static_cast<double>(random.Next() % 10000) / 10000.0;
        weights.push_back(std::exp2(exponent));
        sum += weights.back();
    }
    std::vector<std::uint64_t> sizes;
    std::uint64_t given = 0;
    for (int i = 0; i < shape.entries; ++i) {
        if (shape.totalBytes == 0) {
            sizes.push_back(static_cast<std::uint64_t>(weights[i]));
        } else {
            sizes.push_back(i + 1 == shape.entries ? shape.totalBytes - given
                                                   : static_cast<std::uint64_t>(weights[i] / sum * shape.totalBytes));
        }
        given += sizes.back();
    }
    return sizes;
}

bool Generate(const std::string& path, const ArchiveShape& shape) {
    std::printf("generating %s (once) ...\n", path.c_str());
    std::fflush(stdout);
    const std::string partial = path + ".partial";
    try {
        // Level 6, zlib's default.
        ZipWriter zip(partial, 6);
        Xorshift random{7};
        const std::vector<std::uint64_t> sizes = EntrySizes(shape);
        for (int i = 0; i < shape.entries; ++i) {
            const ContentKind kind = PickContentKind(random.Next());
            const std::string folder = fmt::format("data/pack{:02}/", i % shape.folders);
            if (i < shape.folders) {
                zip.Add({folder, "", true, 0});
            }
            const char* extension = kind == ContentKind::Text ? "txt" : kind == ContentKind::Code ? "dll" : "pak";
            const std::string name = fmt::format("{}file{:05}.{}", folder, i, extension);
            // Made while the archive is written: the largest archives would not fit in memory.
            auto content = std::make_shared<ContentMaker>(kind, 0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(i + 1));
            zip.AddGenerated({name, "", false, 0}, sizes[i],
                             [content](char* out, std::size_t size) { content->Fill(out, size); });
        }
        zip.Close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return false;
    }
    fs::rename(partial, path);
    return true;
}

// The launcher's worker count, found the way the launcher finds it.
unsigned Workers() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const unsigned cpus = ::sched_getaffinity(0, sizeof(set), &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                                          : std::thread::hardware_concurrency();
    return std::clamp(cpus, 1u, 8u);
}

// Runs a program into an emptied folder, with nothing left to write back from the run
// before: else each contender would pay for the writeback of the one before it.
TimedOutcome RunInto(const std::string& folder, const std::vector<std::string>& command, const std::string& peakFile) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::sync();
    return RunTimed(command, peakFile);
}

// Inflating and checking every entry in memory on one thread with libdeflate; the
// reading of the compressed bytes is not counted.
double InflateSeconds(const std::string& archive) {
    unzFile zip = unzOpen64(archive.c_str());
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    double seconds = -1;
    if (zip && inflater && unzGoToFirstFile(zip) == UNZ_OK) {
        seconds = 0;
        std::vector<char> in;
        std::vector<char> out;
        for (int at = UNZ_OK; at == UNZ_OK && seconds >= 0; at = unzGoToNextFile(zip)) {
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
                info.compression_method != Z_DEFLATED) {
                continue;
            }
            in.resize(info.compressed_size);
            out.resize(info.uncompressed_size);
            int method = 0;
            int level = 0;
            const bool read = unzOpenCurrentFile2(zip, &method, &level, 1) == UNZ_OK &&
                              unzReadCurrentFile(zip, in.data(), static_cast<unsigned>(in.size())) ==
                                  static_cast<int>(in.size());
            unzCloseCurrentFile(zip);
            const Stopwatch stopwatch;
            std::size_t produced = 0;
            const bool whole = read &&
                               libdeflate_deflate_decompress_ex(inflater, in.data(), in.size(), out.data(), out.size(),
                                                                nullptr, &produced) == LIBDEFLATE_SUCCESS &&
                               produced == out.size() && libdeflate_crc32(0, out.data(), out.size()) == info.crc;
            seconds = whole ? seconds + stopwatch.Microseconds() / 1e6 : -1;
        }
    }
    libdeflate_free_decompressor(inflater);
    if (zip) {
        unzClose(zip);
    }
    return seconds;
}

std::string LoadAverage() {
    const std::string text = ReadFileBytes("/proc/loadavg");
    return text.substr(0, text.find(' '));
}

struct Contender {
    std::string name;
    std::vector<std::string> command;  // empty: the in-memory limit
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    std::vector<double> peaks;

    bool Failed() const { return std::find(seconds.begin(), seconds.end(), -1) != seconds.end(); }
};

bool Compare(const std::string& cache, const ArchiveShape& shape, int rounds, const std::string& baseline) {
    const std::string archive = cache + "/" + shape.file;
    if (!fs::exists(archive) && !Generate(archive, shape)) {
        std::fprintf(stderr, "cannot write %s\n", archive.c_str());
        return false;
    }
    const std::vector<std::uint64_t> sizes = EntrySizes(shape);
    std::uint64_t bytes = 0;
    for (const std::uint64_t size : sizes) {
        bytes += size;
    }
    if (shape.rounds > 0) {
        rounds = shape.rounds;
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string out = cache + "/out";
    std::vector<Contender> contenders;
    contenders.push_back({"launcher", {self, "--extract", archive, out}, {}, {}, {}});
    if (!baseline.empty()) {
        contenders.push_back({"launcher (baseline)", {baseline, "--extract", archive, out}, {}, {}, {}});
    }
    contenders.push_back({"unzip -q -o", {"unzip", "-q", "-o", archive, "-d", out}, {}, {}, {}});
    contenders.push_back({"bsdtar -xf", {"bsdtar", "-xf", archive, "-C", out}, {}, {}, {}});
    contenders.push_back({fmt::format("decode+write limit ({})", Workers()), {self, "--limit", archive, out}, {}, {}, {}});
    contenders.push_back({fmt::format("inflate limit (/{})", Workers()), {}, {}, {}, {}});

    std::printf("\n%s: %llu bytes in %zu files, %.0f MB compressed, %d rounds, load %s\n", archive.c_str(),
                static_cast<unsigned long long>(bytes), sizes.size(),
                static_cast<double>(fs::file_size(archive)) / 1e6, rounds, LoadAverage().c_str());
    std::fflush(stdout);
    for (int round = 0; round < rounds; ++round) {
        for (Contender& contender : contenders) {
            if (contender.command.empty()) {
                const double seconds = InflateSeconds(archive);
                contender.seconds.push_back(seconds < 0 ? -1 : seconds / Workers());
                continue;
            }
            const TimedOutcome outcome = RunInto(out, contender.command, cache + "/peak");
            contender.seconds.push_back(outcome.seconds);
            contender.cpuSeconds.push_back(outcome.cpuSeconds);
            contender.peaks.push_back(outcome.peakMiB);
        }
    }
    fs::remove_all(out);
    const double ours = Median(contenders.front().seconds);
    std::printf("%-26s %9s %9s %9s %10s %14s\n", "(medians)", "seconds", "MB/s", "CPU s", "peak MiB",
                "launcher is");
    for (const Contender& contender : contenders) {
        if (contender.Failed()) {
            std::printf("%-26s failed\n", contender.name.c_str());
            continue;
        }
        const double seconds = Median(contender.seconds);
        const bool measured = !contender.peaks.empty();
        std::printf("%-26s %9.3f %9.0f %9s %10s %13.2fx\n", contender.name.c_str(), seconds,
                    static_cast<double>(bytes) / seconds / 1e6,
                    measured ? fmt::format("{:.2f}", Median(contender.cpuSeconds)).c_str() : "-",
                    measured ? fmt::format("{:.1f}", Median(contender.peaks)).c_str() : "-", seconds / ours);
    }
    const Contender& limit = contenders[contenders.size() - 2];
    const Contender& unzip = contenders[contenders.size() - 4];
    if (ours > 0 && !limit.Failed() && !unzip.Failed()) {
        std::printf("launcher at %.2f of the decode+write limit, %.2fx as fast as unzip; load %s\n",
                    Median(limit.seconds) / ours, Median(unzip.seconds) / ours, LoadAverage().c_str());
    }
    if (!baseline.empty() && ours > 0 && !contenders[1].Failed()) {
        std::printf("launcher vs baseline: %.2fx as fast, peak memory %+.1f MiB\n",
                    Median(contenders[1].seconds) / ours,
                    Median(contenders.front().peaks) - Median(contenders[1].peaks));
    }
    std::fflush(stdout);
    return ours > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--extract") == 0) {
        theApp.SettleFolders(argv[3]);
        fs::create_directories(theApp.GetClientPath());
        return CGameRemoteConfig::GetInstance()->OnUnzipFile(argv[2], nullptr) == 1 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--limit") == 0) {
        return DecodeAndWriteAll(argv[2], argv[3], Workers()) ? 0 : 1;
    }
    int rounds = 5;
    std::string baseline;
    std::string cache;
    std::string chosen;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--baseline") == 0 && i + 1 < argc) {
            baseline = argv[++i];
        } else if (std::strcmp(argv[i], "--archives") == 0 && i + 1 < argc) {
            chosen = fmt::format(",{},", argv[++i]);
        } else {
            cache = argv[i];
        }
    }
    if (cache.empty()) {
        const char* cacheHome = std::getenv("XDG_CACHE_HOME");
        const char* home = std::getenv("HOME");
        cache = cacheHome && *cacheHome == '/' ? std::string(cacheHome) + "/velkar-bench"
                                               : std::string(home ? home : "/tmp") + "/.cache/velkar-bench";
    }
    fs::create_directories(cache);
    // The launcher's log of each run stays beside the archives.
    ::setenv("XDG_STATE_HOME", (cache + "/state").c_str(), 1);
    bool all = true;
    for (const ArchiveShape& shape : kShapes) {
        if (chosen.empty() || chosen.find("," + shape.key + ",") != std::string::npos) {
            all = Compare(cache, shape, rounds, baseline) && all;
        }
    }
    return all ? 0 : 1;
}
