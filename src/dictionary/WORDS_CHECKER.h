#pragma once

#include "common/DictionaryVersion.h"

#include <QStringView>
#include <atomic>
#include <cstdint>
#include <memory>

// The in-memory word-form dictionary: words in ascending ordinal (UTF-16 code
// unit) order in one text buffer, with three parallel integer arrays.
// Written only by the loader thread; read by any thread once ready is true
// (the loader stores ready with release, readers load it with acquire).
class WORDS_CHECKER {
public:
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t used = 0;
    std::unique_ptr<int32_t[]> offsets;
    std::unique_ptr<int32_t[]> initform_ids;
    std::unique_ptr<int32_t[]> ids;
    std::unique_ptr<char16_t[]> text;
    int32_t textCapacity = 0;
    std::atomic<bool> ready { false };
    // What forms.db's meta says; set by the loader before ready.
    DictionaryVersion version;

    // Frees the arrays and allocates them for entries and textUnits code units.
    void Allocate(int32_t entries, int32_t textUnits);
    // Appends one entry; returns false (and stores nothing) when either
    // capacity would be exceeded.
    bool Add(int32_t id, QStringView word, int32_t initformId);
    // Binary search probing both ends first; on success writes the entry's form
    // id and initial-form id; on failure leaves both untouched.
    bool Find(QStringView key, int32_t& id, int32_t& initformId) const;

    bool IsReady() const { return ready.load(std::memory_order_acquire); }
    void SetReady() { ready.store(true, std::memory_order_release); }

    QStringView WordAt(int32_t index) const;
};
