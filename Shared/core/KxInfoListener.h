// A listener that registers itself with its inform manager for its whole life.
#pragma once

class KxInfoListener;

class KxInformManager {
public:
    virtual ~KxInformManager() = default;
    // [main thread] Tells every registered listener.
    virtual void informListeners() = 0;
    virtual void addListener(KxInfoListener* listener) = 0;
    virtual void removeListener(KxInfoListener* listener) = 0;
};

class KxInfoListener {
public:
    explicit KxInfoListener(KxInformManager* m) : manager(m) {
        if (manager != nullptr) manager->addListener(this);
    }
    virtual ~KxInfoListener() {
        if (manager != nullptr) manager->removeListener(this);
    }
    KxInfoListener(const KxInfoListener&) = delete;
    KxInfoListener& operator=(const KxInfoListener&) = delete;

    // [main thread] Called by the manager.
    virtual void informed() = 0;

protected:
    KxInformManager* manager;
};
