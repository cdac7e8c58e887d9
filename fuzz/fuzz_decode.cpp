// decode::Detect and decode::Convert on arbitrary bytes.
#include "FuzzCheck.h"
#include "text/decode.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Runs Detect once and Convert for each code page from 1 to 5 on the same zero-ended copy of the
// input, and aborts at the first broken promise. The code page maps are compared with each other
// on the first input, since the later checks trust them as the measure. CheckConvert changes a
// copy of its own, so the shared bytes stay as the record of what went in.
constexpr size_t kDetectWindow = 4000;

// The 66 letters must survive the trip into a code page and back.
bool LetterMapsRoundTrip()
{
    for (int codePage = 2; codePage <= 5; ++codePage) {
        const unsigned char* into = decode::LetterMapFromWindows1251(codePage);
        const unsigned char* back = decode::MapToWindows1251(codePage);
        for (int letter = 0xC0; letter <= 0xFF; ++letter)
            if (back[into[letter]] != letter)
                return false;
        // In Windows-1251 Ё (0xA8) and ё (0xB8) lie outside the run 0xC0 to 0xFF, so the loop's 64
        // letters need these two added.
        if (back[into[0xA8]] != 0xA8 || back[into[0xB8]] != 0xB8)
            return false;
    }
    return true;
}

// Exactly-sized heap copy ended by one zero byte, so that a read past it is caught.
std::vector<unsigned char> Terminated(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> bytes(data, data + size);
    bytes.push_back(0);
    // push_back may leave spare capacity, where a read past the end would go unnoticed.
    bytes.shrink_to_fit();
    return bytes;
}

void CheckDetect(const std::vector<unsigned char>& bytes)
{
    const decode codes;
    const int codePage = codes.Detect(bytes.data());
    FUZZ_CHECK(codePage >= 1 && codePage <= 5, "Detect returns a code page 1..5");

    // Only the first 4,000 bytes before the first zero take part.
    const size_t length = std::strlen(reinterpret_cast<const char*>(bytes.data()));
    // Shorter text would only be compared with itself. With 4,500 bytes before the zero, the head
    // holds the first 4,000 and its own zero, and must get the same answer.
    if (length > kDetectWindow) {
        std::vector<unsigned char> head(bytes.begin(), bytes.begin() + kDetectWindow);
        head.push_back(0);
        FUZZ_CHECK(codes.Detect(head.data()) == codePage, "Detect reads only the first 4000 bytes");
    }
}

void CheckConvert(const std::vector<unsigned char>& original, int codePage)
{
    std::vector<unsigned char> bytes = original;
    decode().Convert(bytes.data(), codePage);
    const unsigned char* map = decode::MapToWindows1251(codePage);
    const size_t length = std::strlen(reinterpret_cast<const char*>(original.data()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char before = original[i];
        // The zero at index length still goes through the map checks, which together require
        // map[0] to be 0. Bytes behind it must be untouched.
        if (i > length) {
            FUZZ_CHECK(bytes[i] == before, "Convert stops at the first zero byte");
            continue;
        }
        FUZZ_CHECK(bytes[i] == map[before], "Convert applies the code page's map");
        FUZZ_CHECK(before == 0 || bytes[i] != 0, "Convert never makes a zero byte");
        FUZZ_CHECK(before >= 0x80 || bytes[i] == before, "Convert keeps ASCII");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool mapsHold = LetterMapsRoundTrip();
    FUZZ_CHECK(mapsHold, "letter maps and maps into Windows-1251 agree");

    const std::vector<unsigned char> bytes = Terminated(data, size);
    CheckDetect(bytes);
    for (int codePage = 1; codePage <= 5; ++codePage)
        CheckConvert(bytes, codePage);
    return 0;
}
