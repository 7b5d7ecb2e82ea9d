// The verified copy of one large file out of a disc image, against a loop that only reads, hashes
// and writes the same bytes.
#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>

#include "bench/bench.h"
#include "launcher/install/verified_copy.h"
#include "launcher/ui/file_ui.h"
#include "support/process.h"
#include "tests/support/temp_folder.h"

namespace loader {
namespace {

namespace fs = std::filesystem;
using sarn::bench::Require;

constexpr long kMaxPeakKilobytes = 100'000;
constexpr int kRounds = 3;
// One random block of 1 MiB is listed many times over, so the builder needs little memory for the
// file's content: 2048 entries make 2 GiB, and the 64 of a quick run 64 MiB.
constexpr const char* kWriteImage =
    "import os, sys, xdvdfs; "
    "xdvdfs.write_image(sys.argv[1], {'big.pqz': [os.urandom(1 << 20)] * int(sys.argv[2])})";

// The copy asks the machine nothing.
struct NoMachine : Machine {
  bool HasAvx2() const override { return false; }
  bool CanLoadLibrary(std::string_view) const override { return false; }
  int ProcessorCount() const override { return 0; }
  uint64_t AvailableMemoryBytes() const override { return 0; }
  std::optional<uint64_t> FreeDiskBytes(const fs::path&) const override { return std::nullopt; }
};

// Returns the SHA-256 in lowercase hex, 64 digits. It moves whole buffers only, so the entry's
// size has to be a multiple of 1 MiB, as that of the file in the image is.
std::string PlainCopy(const fs::path& image, const Entry& entry, const fs::path& destination) {
  const int in = open(image.c_str(), O_RDONLY);
  // Doesn't truncate a file that is already there; per_byte removes it before each timed copy.
  const int out = open(destination.c_str(), O_WRONLY | O_CREAT, 0666);
  EVP_MD_CTX* hash = EVP_MD_CTX_new();
  EVP_DigestInit(hash, EVP_sha256());
  std::vector<uint8_t> buffer(1 << 20);
  for (uint64_t done = 0; done < entry.size; done += buffer.size()) {
    Require(pread(in, buffer.data(), buffer.size(), entry.offset + done) == std::ssize(buffer),
            "the image can be read");
    EVP_DigestUpdate(hash, buffer.data(), buffer.size());
    Require(write(out, buffer.data(), buffer.size()) == std::ssize(buffer), "the disk has room");
  }
  std::array<uint8_t, 32> digest{};
  EVP_DigestFinal(hash, digest.data(), nullptr);
  EVP_MD_CTX_free(hash);
  close(in);
  close(out);
  return fmt::format("{:02x}", fmt::join(digest, ""));
}

SARN_BENCHMARK(install_copy) {
  const sarn::test::TempFolder temp;
  const fs::path image = temp / "disc.iso";
  const fs::path destination = temp / "big.pqz";
  auto builder = sarn::Process::Start({.arguments = {"python3", "-B", "-c", kWriteImage, image,
                                                     std::to_string(sarn::bench::Sized(2048, 64))},
                                       .working_folder = DISC_BUILDERS});
  Require(builder && builder->Wait() == 0, "the image is written");

  std::string error;
  const std::unique_ptr<Source> source = OpenSource(image, error);
  const Entry& entry = source->entries().at(0);
  // An untimed plain copy yields the hash that the verified copy is held to. It also leaves a file
  // at the destination, which the first round removes.
  const Expected known = {entry.size, PlainCopy(image, entry, destination)};
  FileUi ui(temp / "log.txt");
  const NoMachine machine;
  Run run(Folders::At(temp.path()), machine, ui, "install.log", error);

  const auto per_byte = [&](const std::function<void()>& copy) {
    // Outside the timing, so both sides create a new file and neither pays for the removal.
    fs::remove(destination);
    return sarn::bench::Time(copy) / static_cast<double>(entry.size);
  };
  const auto verified_copy = [&] {
    // Made anew each round, so that differing() speaks of this copy alone.
    VerifiedCopy copy(run, entry.size);
    Require(
        copy.CopyEntry(*source, entry, {destination, &known, "big"}) && copy.differing().empty(),
        "the copy matches");
  };
  const sarn::bench::Result result = sarn::bench::BestOf(
      "ns/byte", [&] { return per_byte(verified_copy); },
      [&] { return per_byte([&] { PlainCopy(image, entry, destination); }); }, kRounds);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The peak of this process since it started, in kilobytes; the Python builder is a child and
  // isn't counted. Holding the whole 2 GiB file in memory would go far beyond the limit.
  Require(usage.ru_maxrss < kMaxPeakKilobytes, "peak memory stays under 100 MB");
  return result;
}

}  // namespace
}  // namespace loader
