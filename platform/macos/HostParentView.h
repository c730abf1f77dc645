/* The parent view a host hands to an effect's view (OpenView): a plain C
 * record, so that it crosses a plug-in library's dlopen boundary unchanged.
 * The host owns the record and its pixels; the plug-in draws into the pixels
 * and takes the events the host queued, both on the main thread when the host
 * wakes the view's timer.
 *
 * - pixels: pixelHeight rows of pixelWidth premultiplied ARGB words in native
 *   byte order (cairo's ARGB32), stride bytes apart. A point of the view is
 *   backingScale pixels wide.
 * - windowWidth, windowHeight: the host window's content size in points; the
 *   plug-in writes a new size there (and counts windowChanges) when it grows
 *   its window itself.
 * - events: eventCount queued events, oldest first; the plug-in takes them
 *   all and sets the count to 0. Positions are points from the view's top-left.
 *   Modifier flags and key codes are the Mac's. */
#ifndef KX_HOST_PARENT_VIEW_H
#define KX_HOST_PARENT_VIEW_H

#include <stdint.h>

#define KX_HOST_VIEW_VERSION 1u
#define KX_HOST_VIEW_MAX_EVENTS 64

enum KxHostViewEventType {
    kKxHostMouseDown = 1,
    kKxHostMouseUp = 2,
    kKxHostMouseDragged = 3,
    kKxHostMouseMoved = 4,
    kKxHostKeyDown = 5,
    kKxHostKeyUp = 6,
    kKxHostScrollWheel = 7
};

/* Mac modifier flags. */
enum {
    kKxHostShift = 1u << 17,
    kKxHostControl = 1u << 18,
    kKxHostOption = 1u << 19,
    kKxHostCommand = 1u << 20
};

typedef struct KxHostViewEvent {
    int32_t type;        /* KxHostViewEventType */
    int32_t button;      /* 0 left, 1 right, 2 middle, 3 and 4 further buttons */
    float x, y;          /* points from the view's top-left corner */
    int32_t clickCount;
    uint32_t modifiers;  /* kKxHost... flags */
    int32_t keyCode;     /* Mac virtual key code */
    uint32_t character;  /* Unicode code point the key typed, 0 for none */
    float wheelDelta;
} KxHostViewEvent;

typedef struct KxHostParentView {
    uint32_t version;    /* KX_HOST_VIEW_VERSION */
    uint8_t* pixels;
    int32_t pixelWidth, pixelHeight, stride;
    float backingScale;
    int32_t windowWidth, windowHeight;
    uint32_t windowChanges;
    uint32_t drawCount;  /* how often the plug-in drew into the pixels */
    uint32_t eventCount;
    KxHostViewEvent events[KX_HOST_VIEW_MAX_EVENTS];
} KxHostParentView;

/* Queues an event; 0 when the queue is full. */
static inline int kxHostViewPost(KxHostParentView* view, const KxHostViewEvent* event) {
    if (view == 0 || event == 0 || view->eventCount >= KX_HOST_VIEW_MAX_EVENTS) return 0;
    view->events[view->eventCount++] = *event;
    return 1;
}

#endif
