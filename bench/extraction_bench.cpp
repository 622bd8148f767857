// Extraction throughput of CGameRemoteConfig::OnUnzipFile side by side with `unzip`
// and `bsdtar` on the same archive: 1 GiB in 2,000 entries of mixed sizes and kinds
// (text, binaries, already-compressed assets), generated once into a cache folder.
// Usage: extraction_bench [cache folder] (default $XDG_CACHE_HOME/velkar-bench).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <minizip/zip.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "Stopwatch.h"
#include "app/CWebApp.h"
#include "install/CGameRemoteConfig.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kTotalBytes = 1ull << 30;
constexpr int kEntries = 2000;
constexpr int kRounds = 3;

struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Three kinds of content, as a game client holds them: text and scripts (compress
// about 4:1), executable code and tables (about 2:1), and compressed assets (1:1).
void FillEntry(std::vector<char>& data, int kind, Random& random) {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        Random r{12345};
        for (int i = 0; i < 512; ++i) {
            std::string word;
            for (std::uint64_t n = 2 + r.Next() % 9; n > 0; --n) {
                word += static_cast<char>('a' + r.Next() % 26);
            }
            list.push_back(word);
        }
        return list;
    }();
    std::size_t at = 0;
    switch (kind) {
    case 0:
        while (at < data.size()) {
            const std::uint64_t r = random.Next();
            const std::string& word = words[r % words.size()];
            const char separator = (r >> 20) % 12 == 0 ? '\n' : ' ';
            for (std::size_t i = 0; i < word.size() && at < data.size(); ++i) {
                data[at++] = word[i];
            }
            if (at < data.size()) {
                data[at++] = separator;
            }
        }
        break;
    case 1:
        while (at < data.size()) {
            std::uint64_t r = random.Next();
            for (int i = 0; i < 8 && at < data.size(); ++i, r >>= 8) {
                data[at++] = (r & 0x300) ? static_cast<char>(r & 0x3f) : 0;
            }
        }
        break;
    default:
        while (at < data.size()) {
            std::uint64_t r = random.Next();
            for (int i = 0; i < 8 && at < data.size(); ++i, r >>= 8) {
                data[at++] = static_cast<char>(r);
            }
        }
    }
}

// Sizes spread evenly on a log scale from 1 KiB to 32 MiB, scaled to the total.
std::vector<std::uint64_t> EntrySizes() {
    Random random{42};
    std::vector<double> weights;
    double sum = 0;
    for (int i = 0; i < kEntries; ++i) {
        const double exponent = 10 + 15.0 * static_cast<double>(random.Next() % 10000) / 10000.0;
        weights.push_back(std::exp2(exponent));
        sum += weights.back();
    }
    std::vector<std::uint64_t> sizes;
    std::uint64_t given = 0;
    for (int i = 0; i < kEntries; ++i) {
        sizes.push_back(i + 1 == kEntries ? kTotalBytes - given
                                          : static_cast<std::uint64_t>(weights[i] / sum * kTotalBytes));
        given += sizes.back();
    }
    return sizes;
}

bool Generate(const std::string& path) {
    std::printf("generating %s (once) ...\n", path.c_str());
    std::fflush(stdout);
    const std::string partial = path + ".partial";
    zipFile zip = zipOpen64(partial.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        return false;
    }
    Random random{7};
    const std::vector<std::uint64_t> sizes = EntrySizes();
    std::vector<char> data;
    for (int i = 0; i < kEntries; ++i) {
        const std::uint64_t pick = random.Next() % 20;
        const int kind = pick < 6 ? 0 : pick < 15 ? 1 : 2;
        const std::string folder = fmt::format("data/pack{:02}/", i % 40);
        if (i < 40 && zipOpenNewFileInZip64(zip, folder.c_str(), nullptr, nullptr, 0, nullptr, 0,
                                            nullptr, 0, 0, 0) == ZIP_OK) {
            zipCloseFileInZip(zip);
        }
        data.resize(sizes[i]);
        FillEntry(data, kind, random);
        const std::string name = fmt::format("{}file{:04}.{}", folder, i, kind == 0 ? "txt" : kind == 1 ? "dll" : "pak");
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 1) != ZIP_OK ||
            zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            zipClose(zip, nullptr);
            return false;
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        return false;
    }
    fs::rename(partial, path);
    return true;
}

double Seconds(const std::function<bool()>& run) {
    const Stopwatch stopwatch;
    if (!run()) {
        return -1;
    }
    return stopwatch.Microseconds() / 1e6;
}

// The best of a few rounds, each into an emptied folder.
double Best(const std::string& folder, const std::function<bool()>& run) {
    double best = -1;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const double seconds = Seconds(run);
        if (seconds < 0) {
            return -1;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    fs::remove_all(folder);
    return best;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

int main(int argc, char** argv) {
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string cache = argc > 1 ? argv[1]
                              : cacheHome && *cacheHome == '/'
                                  ? std::string(cacheHome) + "/velkar-bench"
                                  : std::string(home ? home : "/tmp") + "/.cache/velkar-bench";
    fs::create_directories(cache);
    // The launcher's log of this run stays beside the archive.
    ::setenv("XDG_STATE_HOME", (cache + "/state").c_str(), 1);

    const std::string archive = cache + "/extract-1GiB-2000.zip";
    if (!fs::exists(archive) && !Generate(archive)) {
        std::fprintf(stderr, "cannot write %s\n", archive.c_str());
        return 1;
    }
    std::printf("archive: %s, %llu bytes in %d files, %.0f MB compressed\n", archive.c_str(),
                static_cast<unsigned long long>(kTotalBytes), kEntries,
                static_cast<double>(fs::file_size(archive)) / 1e6);

    const std::string launcher = cache + "/out-launcher";
    const std::string unzip = cache + "/out-unzip";
    const std::string bsdtar = cache + "/out-bsdtar";
    const double ours = Best(launcher + "/client", [&] {
        theApp.SettleFolders(launcher);
        return CGameRemoteConfig::GetInstance()->OnUnzipFile(archive.c_str(), nullptr) == 1;
    });
    fs::remove_all(launcher);
    const double theirs = Best(unzip, [&] {
        return Shell(fmt::format("unzip -q -o {} -d {}", Quoted(archive), Quoted(unzip)));
    });
    const double tar = Best(bsdtar, [&] {
        return Shell(fmt::format("bsdtar -xf {} -C {}", Quoted(archive), Quoted(bsdtar)));
    });

    const auto rate = [](double seconds) {
        return seconds > 0 ? static_cast<double>(kTotalBytes) / seconds / 1e6 : 0.0;
    };
    std::printf("%-28s %10s %12s\n", "extraction (best of 3)", "seconds", "MB/s");
    std::printf("%-28s %10.2f %12.0f\n", "OnUnzipFile", ours, rate(ours));
    std::printf("%-28s %10.2f %12.0f\n", "unzip -q -o", theirs, rate(theirs));
    std::printf("%-28s %10.2f %12.0f\n", "bsdtar -xf", tar, rate(tar));
    if (ours > 0 && theirs > 0 && tar > 0) {
        std::printf("ratio OnUnzipFile / unzip:  %.2f (goal at least 2.0)\n", theirs / ours);
        std::printf("ratio OnUnzipFile / bsdtar: %.2f (goal above 1.0)\n", tar / ours);
    }
    return ours > 0 ? 0 : 1;
}
