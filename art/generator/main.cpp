// artgen MANIFEST OUTDIR: writes every asset of the manifest into OUTDIR.
// Exit status 0 when all were written, 1 when some failed, 2 for a bad
// manifest or command line.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Generate.h"

namespace fs = std::filesystem;

namespace {

// `entry` points into the manifest's entries, so the manifest must outlive the jobs and its vector
// must not change while they exist.
struct Job {
    const art::Entry* entry;
    art::Asset asset;
};

// A particle's texture must be one of the generated pictures.
void checkTextures(const art::Manifest& m) {
    // All image names are gathered before any particle is checked, so a particle may stand above
    // its picture in the manifest.
    std::set<std::string> images;
    for (auto& e : m.entries)
        if (e.kind == art::Kind::Image)
            for (auto& a : e.assets()) images.insert(a.name);
    for (auto& e : m.entries)
        if (e.kind == art::Kind::Particle && !images.count(e.text("textureFileName")))
            throw art::ManifestError(e.where + ": textureFileName \"" + e.text("textureFileName") +
                                     "\" is not an image of the manifest");
}

void copyFont(const art::Entry& e, const std::string& path) {
    fs::path from = e.text("source");
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        throw std::runtime_error(e.where + ": font source " + from.string() +
                                 " is missing (scripts/setup installs it)");
    // Overwriting lets a second run into the same folder succeed.
    fs::copy_file(from, path, fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error(path + ": " + ec.message());
}

// Runs on several threads at once, each call with its own job and output path.
void write(const Job& job, const fs::path& dir) {
    std::string path = (dir / job.asset.name).string();
    switch (job.entry->kind) {
        case art::Kind::Image: art::writeImage(*job.entry, job.asset, path); break;
        case art::Kind::Particle: art::writeParticle(*job.entry, job.asset, path); break;
        case art::Kind::Sound: art::writeSound(*job.entry, job.asset, path); break;
        case art::Kind::Font: copyFont(*job.entry, path); break;
        case art::Kind::Written: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: artgen MANIFEST OUTDIR\n";
        return 2;
    }
    art::Manifest manifest;
    try {
        manifest = art::loadManifest(argv[1]);
        checkTextures(manifest);
    } catch (const art::ManifestError& e) {
        std::cerr << "artgen: " << e.what() << "\n";
        return 2;
    }
    fs::path dir = argv[2];
    std::error_code ec;
    // The error code is not read: the test below decides, and it also accepts a folder that was
    // there before.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
        std::cerr << "artgen: cannot create " << dir.string() << "\n";
        return 2;
    }

    std::vector<Job> jobs;
    // `e` must be a reference, since its address is kept in the job; a copy would be gone after
    // its turn of the loop.
    for (auto& e : manifest.entries)
        if (e.kind != art::Kind::Written)
            for (auto& a : e.assets()) jobs.push_back({&e, a});

    // Called once here, before any worker thread starts.
    art::warmUpImages();
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::vector<std::string> errors;
    auto work = [&] {
        // The atomic increment hands each index to one thread only. With 3 jobs and 2 threads,
        // indices 0 to 2 are work, and 3 and 4 each end a thread.
        for (size_t i; (i = next++) < jobs.size();) {
            try {
                write(jobs[i], dir);
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the program, so it is kept as
                // a message and the thread goes on to the next job.
                std::lock_guard lock(errorMutex);
                errors.push_back(jobs[i].asset.name + ": " + e.what());
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the lower bound still gives one
    // worker.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    // After the joins no worker is left, so `errors` can be read without the mutex.
    for (auto& t : pool) t.join();

    // Threads finish in varying order; sorting makes the report the same from run to run.
    std::sort(errors.begin(), errors.end());
    for (auto& e : errors) std::cerr << "artgen: " << e << "\n";
    if (!errors.empty()) return 1;
    std::cout << "artgen: " << jobs.size() << " assets in " << dir.string() << "\n";
    return 0;
}
