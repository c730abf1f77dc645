#include "KxAAXInstanceRegistry.h"

#include <new>

std::mutex KxAAXInstanceRegistry::mutex;
std::int64_t KxAAXInstanceRegistry::instancecounter2 = 0;
KxAAXWrapperParameters** KxAAXInstanceRegistry::classlist2 = nullptr;
AEffect** KxAAXInstanceRegistry::identlist2 = nullptr;

bool KxAAXInstanceRegistry::add(KxAAXWrapperParameters* wrapper, AEffect* effect) {
    std::lock_guard<std::mutex> lock(mutex);
    const std::int64_t n = instancecounter2;
    auto* classes = new (std::nothrow) KxAAXWrapperParameters*[n + 1];
    auto* idents = new (std::nothrow) AEffect*[n + 1];
    if (classes == nullptr || idents == nullptr) {
        delete[] classes;
        delete[] idents;
        return false;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        classes[i] = classlist2[i];
        idents[i] = identlist2[i];
    }
    classes[n] = wrapper;
    idents[n] = effect;
    delete[] classlist2;
    delete[] identlist2;
    classlist2 = classes;
    identlist2 = idents;
    instancecounter2 = n + 1;
    return true;
}

bool KxAAXInstanceRegistry::remove(const KxAAXWrapperParameters* wrapper) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::int64_t p = 0; p < instancecounter2; ++p) {
        if (classlist2[p] != wrapper) {
            continue;
        }
        for (std::int64_t i = p + 1; i < instancecounter2; ++i) {
            classlist2[i - 1] = classlist2[i];
            identlist2[i - 1] = identlist2[i];
        }
        if (--instancecounter2 == 0) {
            delete[] classlist2;
            delete[] identlist2;
            classlist2 = nullptr;
            identlist2 = nullptr;
        }
        return true;
    }
    return false;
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
