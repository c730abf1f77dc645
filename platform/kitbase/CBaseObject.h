// The kit's reference-counted base: remember() takes a reference, forget()
// drops one and deletes the object with the last. Objects also receive the
// kit's messages (a dialog's end, a timer) through notify().
#pragma once

enum CMessageResult { kMessageUnknown = 0, kMessageNotified = 1 };

class CBaseObject {
public:
    CBaseObject() = default;
    virtual ~CBaseObject() = default;
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    // [main thread]
    virtual void remember() { ++nbReference; }
    virtual void forget() {
        if (--nbReference == 0) delete this;
    }
    long getNbReference() const { return nbReference; }
    // [main thread] A message from sender; kMessageUnknown when not understood.
    virtual CMessageResult notify(CBaseObject* sender, const char* message) {
        (void)sender;
        (void)message;
        return kMessageUnknown;
    }

private:
    long nbReference = 1;
};
