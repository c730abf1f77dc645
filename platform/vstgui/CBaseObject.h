// The kit's reference-counted base: remember() takes a reference, forget()
// drops one and deletes the object with the last.
#pragma once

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

private:
    long nbReference = 1;
};
