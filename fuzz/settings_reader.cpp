// Feeds arbitrary bytes to the settings reader as the contents of a domain's file. What
// reads as a domain (within the bounds of nesting and size a file is read to) and would be
// written back as read must survive the store's read-modify-write: after one key is set, the
// bytes the store would write (it refuses to write some) read back whole, with that key's
// new value and every other entry as it read before. Without a corpus folder on the command line, the target starts from
// fuzz/seeds/settings_reader.
#include "KxFuzzCorpus.h"

#include "PrefDomain.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kxUseDefaultCorpus(argc, argv, KX_FUZZ_CORPUS, KX_FUZZ_SEEDS);
    return 0;
}

namespace {

bool sameValue(const std::optional<macos::PrefValue>& a, const std::optional<macos::PrefValue>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->kind == b->kind && a->bytes == b->bytes));
}

} // namespace

// The keys our writers put in the seeds: mutations keep many of them.
const char* const kKeys[] = {"presetpath0", "NoSilentOpt", "blob", "true", "real", "date", "data", "array",
                             "nested dictionary", "negative integer", "unicode string", "empty string"};

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::optional<macos::PrefDomain> domain = macos::PrefDomain::parse(data, size);
    if (!domain)
        return 0;
    // The store rewrites no file a value of which the library would not write back as read.
    if (!domain->writesBackAsRead(data, size))
        return 0;
    std::vector<std::optional<macos::PrefValue>> values;
    for (const char* key : kKeys)
        values.push_back(domain->value(key));

    const std::string written = "fuzz written key";
    domain->set(written, macos::PrefValue::text("1"));
    // The store refuses a write that would not read back whole; what it writes must.
    const std::optional<std::string> bytes = domain->bytes();
    if (!bytes)
        return 0;
    std::optional<macos::PrefDomain> again = macos::PrefDomain::parse(bytes->data(), bytes->size());
    if (!again || again->binary != domain->binary || again->size() != domain->size())
        std::abort();
    const std::optional<macos::PrefValue> mine = again->value(written);
    if (!mine || mine->kind != macos::PrefValue::Text || mine->bytes != "1")
        std::abort();
    for (std::size_t k = 0; k < std::size(kKeys); ++k)
        if (!sameValue(again->value(kKeys[k]), values[k]))
            std::abort();
    return 0;
}
