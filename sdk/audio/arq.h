#pragma once
// Queue of transfers between main memory and auxiliary memory. Transfers
// complete on the audio frame after they were posted, like a DMA would.
#include <cstdint>

enum { ARQ_TYPE_MRAM_TO_ARAM = 0, ARQ_TYPE_ARAM_TO_MRAM = 1 };
enum { ARQ_PRIORITY_LOW = 0, ARQ_PRIORITY_HIGH = 1 };

struct ARQRequest;
using ARQCallback = void (*)(ARQRequest*);

struct ARQRequest {
    ARQRequest* next;
    uint32_t owner;
    uint32_t type;
    uint32_t priority;
    void* mram;
    uint32_t aram;
    uint32_t length;
    ARQCallback callback;
};

void ARQInit();
void ARQPostRequest(ARQRequest* request, uint32_t owner, uint32_t type, uint32_t priority, void* mram,
                    uint32_t aram, uint32_t length, ARQCallback callback);
// Takes a request out of the queue before it runs; nothing when not queued.
void ARQRemoveRequest(ARQRequest* request);
void ARQRemoveOwnerRequest(uint32_t owner);
// Drops every queued request without running it.
void ARQFlushQueue();
bool ARQHostPending(const ARQRequest* request);
// Runs every queued transfer and its completion; the audio frame calls it.
void ARQHostService();
