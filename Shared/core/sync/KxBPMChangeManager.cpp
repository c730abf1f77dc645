/*
 * Registers and unregisters effects by comparing pointers in a plain vector, so an effect added
 * twice stays registered after one removal.
 */
#include "KxBPMChangeManager.h"

#include <algorithm>

void KxBPMChangeManager::addClient(KxEffect* effect)
{
    clients.push_back(effect);
}

void KxBPMChangeManager::removeClient(KxEffect* effect)
{
    auto it = std::find(clients.begin(), clients.end(), effect);
    if (it != clients.end())
        clients.erase(it);
}

bool KxBPMChangeManager::isInside(KxEffect* effect) const
{
    return std::find(clients.begin(), clients.end(), effect) != clients.end();
}
