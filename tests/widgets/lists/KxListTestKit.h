// Pieces the list tests share: a handler that records the body's messages and
// a draw callback that records every row it is handed.
#pragma once

#include "CBaseObject.h"
#include "KxListViewDetail.h"

#include <string>
#include <vector>

namespace kxtest {

class MessageRecorder : public CBaseObject {
public:
    CMessageResult notify(CBaseObject*, const char* message) override {
        messages.emplace_back(message);
        return kMessageNotified;
    }
    std::vector<std::string> messages;
};

struct DrawnRow {
    CRect rect;
    std::string text;
    int index;
    int state;
};

// Pass as the body's draw callback with a std::vector<DrawnRow> as user data.
inline void recordRow(CDrawContext*, CRect* row, const char* text, int index, int* state, void* user) {
    static_cast<std::vector<DrawnRow>*>(user)->push_back({*row, text, index, *state});
}

inline void fillEntries(KxListViewDetail& body, int count) {
    body.entries.clear();
    for (int i = 0; i < count; ++i) body.entries.push_back("entry " + std::to_string(i));
}

} // namespace kxtest
