// A clipboard of clones: one clone per copy key, made with the object's own
// createClone. Pasting is done by each object class, which finds its clone here.
#pragma once

#include <vector>

class KxInitInterface;

class KxCopyHelper {
public:
    KxCopyHelper() = default;
    KxCopyHelper(const KxCopyHelper&) = delete;
    KxCopyHelper& operator=(const KxCopyHelper&) = delete;
    virtual ~KxCopyHelper();

    // [main thread] Replace the clone keyed by the object's copyKey with a new clone.
    void doCopy(KxInitInterface* object, unsigned long start, unsigned long end);
    // [main thread] The same, keyed by dimensionalCopyKey.
    void doDimensionalCopy(KxInitInterface* object, unsigned long start, unsigned long end);
    // [main thread] Deletes every clone.
    void clear();

    std::vector<KxInitInterface*> clones;

private:
    void replace(KxInitInterface* object, unsigned long start, unsigned long end, bool dimensional);
};
