#include "KxAAXInstanceRegistry.h"

#include <new>

std::mutex KxAAXInstanceRegistry::mutex;
std::int64_t KxAAXInstanceRegistry::instancecounter2 = 0;
KxAAXWrapperParameters** KxAAXInstanceRegistry::classlist2 = nullptr;
AEffect** KxAAXInstanceRegistry::identlist2 = nullptr;

// The heap is used only outside the lock, so a render call waiting for a
// lookup waits for a few pointer copies, never for the allocator.
bool KxAAXInstanceRegistry::add(KxAAXWrapperParameters* wrapper, AEffect* effect) {
    for (;;) {
        const std::int64_t n = count();
        auto* classes = new (std::nothrow) KxAAXWrapperParameters*[n + 1];
        auto* idents = new (std::nothrow) AEffect*[n + 1];
        if (classes == nullptr || idents == nullptr) {
            delete[] classes;
            delete[] idents;
            return false;
        }
        bool added = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Unless another instance came or went meanwhile.
            if (instancecounter2 == n) {
                for (std::int64_t i = 0; i < n; ++i) {
                    classes[i] = classlist2[i];
                    idents[i] = identlist2[i];
                }
                classes[n] = wrapper;
                idents[n] = effect;
                std::swap(classes, classlist2);
                std::swap(idents, identlist2);
                instancecounter2 = n + 1;
                added = true;
            }
        }
        // The old arrays, or the new ones that came too late.
        delete[] classes;
        delete[] idents;
        if (added) {
            return true;
        }
    }
}

bool KxAAXInstanceRegistry::remove(const KxAAXWrapperParameters* wrapper) {
    KxAAXWrapperParameters** classes = nullptr;
    AEffect** idents = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::int64_t p = 0;
        while (p < instancecounter2 && classlist2[p] != wrapper) {
            ++p;
        }
        if (p == instancecounter2) {
            return false;
        }
        for (std::int64_t i = p + 1; i < instancecounter2; ++i) {
            classlist2[i - 1] = classlist2[i];
            identlist2[i - 1] = identlist2[i];
        }
        if (--instancecounter2 == 0) {
            std::swap(classes, classlist2);
            std::swap(idents, identlist2);
        }
    }
    delete[] classes;
    delete[] idents;
    return true;
}

KxAAXWrapperParameters* KxAAXInstanceRegistry::find(const AEffect* effect) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::int64_t i = 0; i < instancecounter2; ++i) {
        if (identlist2[i] == effect) {
            return classlist2[i];
        }
    }
    return nullptr;
}

bool KxAAXInstanceRegistry::holds(const KxAAXWrapperParameters* wrapper) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::int64_t i = 0; i < instancecounter2; ++i) {
        if (classlist2[i] == wrapper) {
            return true;
        }
    }
    return false;
}

std::int64_t KxAAXInstanceRegistry::count() {
    std::lock_guard<std::mutex> lock(mutex);
    return instancecounter2;
}

std::vector<std::pair<KxAAXWrapperParameters*, AEffect*>> KxAAXInstanceRegistry::entries() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::pair<KxAAXWrapperParameters*, AEffect*>> list;
    for (std::int64_t i = 0; i < instancecounter2; ++i) {
        list.emplace_back(classlist2[i], identlist2[i]);
    }
    return list;
}

bool KxAAXInstanceRegistry::hasArrays() {
    std::lock_guard<std::mutex> lock(mutex);
    return classlist2 != nullptr || identlist2 != nullptr;
}
