/*
 * Queues transfers between main and auxiliary memory and runs them when ARQHostService is called.
 * Requests are linked through their own next field and stay the caller's property, so each must
 * stay alive until it is serviced or removed. The public functions take AudioHostLock before
 * touching the lists.
 */
#include "sdk/audio/arq.h"

#include "sdk/audio/ar.h"
#include "sdk/audio/audio_host.h"

namespace {
// High-priority requests run first; each list keeps posting order.
ARQRequest* sQueue[2] = {nullptr, nullptr};

void unlink(ARQRequest* request) {
    for (ARQRequest*& head : sQueue) {
        // Walks the links rather than the requests, so removing the head needs no special case. A
        // request in neither list is left as it is.
        for (ARQRequest** at = &head; *at; at = &(*at)->next) {
            if (*at == request) {
                *at = request->next;
                request->next = nullptr;
                return;
            }
        }
    }
}
}  // namespace

void ARQInit() {
    AudioHostLock lock;
    sQueue[0] = sQueue[1] = nullptr;
}

void ARQPostRequest(ARQRequest* request, uint32_t owner, uint32_t type, uint32_t priority, void* mram,
                    uint32_t aram, uint32_t length, ARQCallback callback) {
    if (!request) return;
    AudioHostLock lock;
    // Posting a queued request again moves it; linking it twice would corrupt the list.
    unlink(request);
    *request = ARQRequest{nullptr, owner, type, priority ? 1u : 0u, mram, aram, length, callback};
    ARQRequest** at = &sQueue[request->priority ? 0 : 1];
    while (*at) at = &(*at)->next;
    *at = request;
}

void ARQRemoveRequest(ARQRequest* request) {
    AudioHostLock lock;
    unlink(request);
}

void ARQRemoveOwnerRequest(uint32_t owner) {
    AudioHostLock lock;
    for (ARQRequest*& head : sQueue) {
        // Advances only when nothing was removed, so neighbouring requests of the same owner are
        // all caught. Their callbacks are not run.
        for (ARQRequest** at = &head; *at;) {
            if ((*at)->owner == owner) {
                ARQRequest* gone = *at;
                *at = gone->next;
                gone->next = nullptr;
            } else {
                at = &(*at)->next;
            }
        }
    }
}

void ARQFlushQueue() {
    AudioHostLock lock;
    for (ARQRequest*& head : sQueue) {
        while (head) {
            ARQRequest* gone = head;
            head = gone->next;
            gone->next = nullptr;
        }
    }
}

bool ARQHostPending(const ARQRequest* request) {
    AudioHostLock lock;
    for (ARQRequest* head : sQueue)
        for (ARQRequest* r = head; r; r = r->next)
            if (r == request) return true;
    return false;
}

void ARQHostService() {
    AudioHostLock lock;
    for (ARQRequest*& head : sQueue) {
        while (head) {
            ARQRequest* request = head;
            // Taken off the list before the copy and callback, so the request is no longer pending
            // when its callback runs. The head is read afresh each pass, so the loop does not rely
            // on a request its callback may have changed.
            head = request->next;
            request->next = nullptr;
            // Any type other than ARQ_TYPE_MRAM_TO_ARAM copies towards main memory.
            ARStartDMA(request->type == ARQ_TYPE_MRAM_TO_ARAM ? ARAM_DIR_MRAM_TO_ARAM : ARAM_DIR_ARAM_TO_MRAM,
                       request->mram, request->aram, request->length);
            if (request->callback) request->callback(request);
        }
    }
}
