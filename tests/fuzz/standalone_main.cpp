// Plain driver for fuzz targets when libFuzzer is not in use: replays every corpus file given
// (files or folders), then feeds seeded random mutations of them, so CI exercises each parser
// with any compiler.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void addFile(const std::filesystem::path& p, std::vector<std::vector<uint8_t>>& corpus) {
    std::ifstream in(p, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const std::vector<uint8_t>& input) {
    // A copy of exactly the input's size, so reads past the end are caught by the sanitizers.
    std::vector<uint8_t> copy(input);
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
}

} // namespace

int main(int argc, char** argv) {
    long runs = 100000;
    unsigned seed = 1;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::strtol(argv[i] + 6, nullptr, 10);
        } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
            seed = static_cast<unsigned>(std::strtoul(argv[i] + 6, nullptr, 10));
        } else if (std::filesystem::is_directory(argv[i])) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(argv[i]))
                if (e.is_regular_file())
                    addFile(e.path(), corpus);
        } else if (std::filesystem::is_regular_file(argv[i])) {
            addFile(argv[i], corpus);
        }
    }
    for (const auto& c : corpus)
        run(c);
    corpus.emplace_back();

    std::mt19937 rng(seed);
    auto pick = [&](size_t n) {
        return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
    };
    for (long r = 0; r < runs; ++r) {
        std::vector<uint8_t> in = corpus[pick(corpus.size())];
        switch (pick(4)) {
        case 0: // fresh random bytes
            in.resize(pick(2300));
            for (auto& b : in)
                b = static_cast<uint8_t>(rng());
            break;
        case 1: // flip bytes
            for (size_t k = 0, n = 1 + pick(8); k < n && !in.empty(); ++k)
                in[pick(in.size())] = static_cast<uint8_t>(rng());
            break;
        case 2: // truncate or extend
            in.resize(pick(in.size() + 64));
            break;
        default: // splice two inputs
            if (!corpus.empty()) {
                const auto& other = corpus[pick(corpus.size())];
                in.resize(pick(in.size() + 1));
                in.insert(in.end(), other.begin(),
                          other.begin() + static_cast<long>(pick(other.size() + 1)));
            }
        }
        run(in);
    }
    std::printf("fuzz: %zu corpus inputs, %ld mutated runs, no fault\n", corpus.size() - 1, runs);
    return 0;
}
