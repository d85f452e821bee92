#pragma once
// The worker pool and its job queue.
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <pthread.h>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "sdk/gx/gx_efb_held.h"
#include "sdk/gx/gx_host.h"
#include "sdk/gx/gx_raster_quad.h"

namespace gxi::raster {

// Worker threads that draw the specialised-path triangles in submission
// order, in slices of the rows each drawn by one thread at a time, so every
// pixel sees the same sequence of writes as drawing on one thread would give.
class RasterPool {
public:
    // Never destroyed: worker threads are not joined at exit, when a forked
    // child (which has none of them) may be the one exiting.
    static RasterPool& get() {
        if (!sPool) sPool = new RasterPool;
        return *sPool;
    }
    // The pool if anything has used it yet (a flush before any drawing has nothing to wait for).
    static RasterPool* existing() { return sPool; }

    // The corners a quad of the specialised path is queued with: those of the bytes sent where Sent.
    template <bool Sent>
    using QuadCorner = std::conditional_t<Sent, ByteCorner, FloatCorner>;

    // v3, when given, makes a quad of the specialised path: the triangles (v0,
    // v1, v2) and (v0, v2, v3), one job for both.
    void submit(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2, const RasterParams& p,
                const ScreenVertex* v3 = nullptr) {
        settleEfbUnder(v0, v1, v2, v3);
        checkFork();
        startWorkers();
        if (threads_->empty()) {
            rasterize(v0, v1, v2, p, 0, 1);
            if (v3) rasterize(v0, v2, v3, p, 0, 1);
            return;
        }
        // A triangle that draws nothing (culled, of no area, or a sliver between pixel centres) is left
        // out here, once, not by every slice it reaches: rasterize finds the same of it.
        if (!v3 && drawsNothing(v0, v1, v2, p)) return;
        const u32 n = claim(p);
        if (!p.fast) {
            jobs_[n].mark(kFull);
            // Its rows as the specialised path's: set-up snaps and walks both alike.
            owners_[n] = reachOfRows(F32x4{v0->y, v1->y, v2->y, v2->y}, p);
            ScreenVertex* fv = full_[n].data();
            fv[0] = *v0, fv[1] = *v1, fv[2] = *v2;
            publish(n + 1);
            return;
        }
        jobs_[n].mark(v3 ? kFloatQuad : kTriangle);
        floatsAheadOf(n);
        const ScreenVertex* in[4] = {v0, v1, v2, v3 ? v3 : v2};
        FloatCorner* c = floats_[n].v;
        for (int i = 0; i < (v3 ? 4 : 3); ++i) {
            c[i].x = in[i]->x, c[i].y = in[i]->y, c[i].z = in[i]->z, c[i].invW = in[i]->invW;
            for (int k = 0; k < 4; ++k) c[i].col[k] = in[i]->color[0][k];
            c[i].s = p.coord >= 0 ? in[i]->tex[p.coord][0] : 0.0f;
            c[i].t = p.coord >= 0 ? in[i]->tex[p.coord][1] : 0.0f;
        }
        // A triangle's last corner counted twice.
        owners_[n] = reachOfRows(F32x4{in[0]->y, in[1]->y, in[2]->y, in[3]->y}, p);
        publish(n + 1);
    }

    // Quads of the specialised path (p.fast) with their draw state p, which is
    // quadParams(): once readyForQuads(p) (the draw state kept, room made, the
    // workers started), quadsReady() holds until the draw state changes, another
    // is kept or the queue fills. Then a quad's corners are written to
    // quadCorners() (the coordinates those of p.coord, 0 where it has none: what
    // submit queues for the same corners) and quadWritten queues them, or draws
    // them at once where there are no workers. Where Sent their colours are the
    // bytes sent: the job is the corners alone.
    void readyForQuads(const RasterParams& p) {
        settleEfb();  // a write held since the quads were last readied (it changes the version)
        checkFork();
        startWorkers();
        quadJobs_ = nullptr;
        if (!threads_->empty()) {
            claim(p);  // which may flush or keep p (either forgets the quads' draw state)
            quadJobs_ = jobs_.get();
        }
        quadsKept_ = gStateVersion;
    }
    bool quadsReady() const { return quadsKept_ == gStateVersion && produced_ < kJobs; }
    template <bool Sent>
    QuadCorner<Sent>* quadCorners() {
        if (!quadJobs_) return alone<Sent>();
        const u32 n = produced_;
        aheadOf(n);
        if constexpr (Sent) {
            return quadJobs_[n].v;
        } else {
            floatsAheadOf(n);
            quadJobs_[n].mark(kFloatQuad);
            return floats_[n].v;
        }
    }
    template <bool Sent>
    void quadWritten(const RasterParams& p, F32x4 y) {
        if (!quadJobs_) return rasterizeQuad(alone<Sent>(), p, 0, 1);
        publishQuad(p, y);
    }
    // y: the corners' rows in lanes, as written.
    void publishQuad(const RasterParams& p, F32x4 y) {
        const u32 n = produced_;
        owners_[n] = reachOfRows(y, p);
        publish(n + 1);
    }

    // Whether the triangle draws nothing, as rasterize finds before its set-up (drawsNothing of
    // its corners): of no area on the grid, culled, or covering no pixel centre between its corners.
    [[gnu::always_inline]] static bool drawsNothing(const ScreenVertex* v0, const ScreenVertex* v1,
                                                    const ScreenVertex* v2, const RasterParams& p) {
        // The last corner counted twice: the snap takes them four at a time, each corner's x and y
        // loaded from its vertex (not gathered into a copy first, which the loads would wait for).
        F64x2 g[4];
        if (!snapPairs(&v0->x, &v1->x, &v2->x, &v2->x, g)) [[unlikely]] snapApart(v0, v1, v2, g);
        return raster::drawsNothing(g[0], g[1], g[2], gridArea(g[0], g[1], g[2]), p);
    }

    // Corners far out, each snapped alone: out of line, as they are few.
    [[gnu::noinline]] static void snapApart(const ScreenVertex* v0, const ScreenVertex* v1, const ScreenVertex* v2,
                                            F64x2 (&g)[4]) {
        const ScreenVertex* v[4] = {v0, v1, v2, v2};
        for (int i = 0; i < 4; ++i) g[i] = snapToGrid(v[i]->x, v[i]->y);
    }

    // The slot for the next job, with its draw state last in params_.
    u32 claim(const RasterParams& p) {
        u32 n = produced_;
        if (n == kJobs) [[unlikely]] {
            flush();
            n = 0;
        }
        // Draw state is kept once per change, not per triangle.
        if (paramsVersion_ != gStateVersion || paramsCull_ != p.cullable || paramsSnap_ != p.snap || params_.empty())
            [[unlikely]] n = keepParams(p, n);
        aheadOf(n);
        return n;
    }
    // The slots ahead of job n were last read by the workers: their lines are claimed early.
    void aheadOf(u32 n) const {
        if (n + kAhead < kJobs) {
            const char* ahead = reinterpret_cast<const char*>(&jobs_[n + kAhead]);
#pragma GCC unroll 4
            for (size_t off = 0; off < sizeof(Job); off += 64) prefetchForWrite(ahead + off);
        }
    }
    // The same of the corners of floats.
    void floatsAheadOf(u32 n) const {
        if (n + kAhead < kJobs) {
            const char* ahead = reinterpret_cast<const char*>(&floats_[n + kAhead]);
#pragma GCC unroll 4
            for (size_t off = 0; off < sizeof(FloatJob); off += 64) prefetchForWrite(ahead + off);
        }
    }

    // p queued as the draw state of job n and those after it (n is 0 if the queue was flushed for room).
    [[gnu::noinline]] u32 keepParams(const RasterParams& p, u32 n) {
        if (params_.size() >= kParams) {
            flush();
            n = 0;
        }
        RasterParams q = p;
        if (p.fast) {
            // The queued copy keeps one colour and the one coordinate set the stage uses.
            q.numColors = std::min(p.numColors, 1);
            q.numTex = p.coord >= 0 ? 1 : 0;
            q.coord = p.coord >= 0 ? 0 : -1;
        }
        params_.push_back(q);
        paramsFrom_[params_.size() - 1] = n;
        paramsKept_.store(static_cast<u32>(params_.size()), std::memory_order_release);
        quadsKept_ = ~0u;
        paramsVersion_ = gStateVersion, paramsCull_ = p.cullable, paramsSnap_ = p.snap;
        return n;
    }

    // Workers see queued jobs 64 at a time: fewer writes to the shared
    // count, and a worker reads a line of the jobs' owners (64 of them) only
    // once the producer is done writing it, so the line moves once.
    void publish(u32 produced) {
        produced_ = produced;
        if ((produced & 63) == 0) {
            count_.store(produced, std::memory_order_release);
            wake(produced);
        }
    }

    // The state table-driven triangles draw with: a copy kept until the next
    // flush (the live state when there are no workers).
    const State* snapshot() {
        checkFork();
        startWorkers();
        if (threads_->empty()) return &state();
        if (snaps_.empty() || snapVersion_ != gStateVersion) {
            if (snaps_.size() >= kSnaps) flush();
            snaps_.push_back(std::make_unique<State>(state()));
            snapVersion_ = gStateVersion;
        }
        return snaps_.back().get();
    }

    // Runs task(ctx, worker, workers) on every worker after what was queued, and waits.
    void runOnRows(RowTask task, void* ctx) {
        checkFork();
        startWorkers();
        if (threads_->empty()) {
            task(ctx, 0, 1);
            return;
        }
        u32 n = produced_;
        if (n == kJobs) {
            flush();
            n = 0;
        }
        jobs_[n].setTask(task, ctx);
        owners_[n] = 0;  // not drawn in slices: each worker runs it once they are all done
        produced_ = n + 1;
        flush();
    }

    bool queued() {
        checkFork();
        return produced_ != 0;
    }

    void flush() {
        checkFork();
        if (threads_->empty() || produced_ == 0) return;
        const u32 all = produced_;
        // Not one ending in a task: a copy's cost is not told by its rows.
        if (parked_ && all <= kRasterAloneJobs && rows_ <= kRasterAloneRows && jobs_[all - 1].kind() != kTask)
            return flushAlone(all);
        parked_ = false;
        count_.store(all, std::memory_order_release);
        flushing_.store(true, std::memory_order_release);
        wakeWorkers();
        // This thread draws slices too while any is left to claim, then waits
        // for the workers: awake for a few microseconds (the last one usually
        // follows soon), then asleep until the last one wakes it.
        const u32 workers = static_cast<u32>(threads_->size());
        Spin spin(kProducerSpinNs);
        for (u32 done; (done = doneCount_.load(std::memory_order_acquire)) < workers;) {
            if (drainAny(-1, 1, all)) {
                spin = Spin(kProducerSpinNs);
                continue;
            }
            if (spin.on()) continue;
            producerAsleep_.store(1, std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (doneCount_.load(std::memory_order_relaxed) == done) waitWord(doneCount_, done);
        }
        producerAsleep_.store(0, std::memory_order_relaxed);
        // Every worker now waits for the next generation: none reads what is reset here.
        for (Slice& slice : slices_) slice.at.store(0, std::memory_order_relaxed);
        doneCount_.store(0, std::memory_order_relaxed);
        flushing_.store(false, std::memory_order_relaxed);
        parked_ = true;
        endFlush();
    }

    // A flush of few small jobs while every worker still sleeps as the last flush
    // left it: the producer draws them itself, each job over all its rows at
    // once (as without workers: every pixel gets the same writes in the same
    // order). Waking the
    // workers would cost more than they save. None of them wakes meanwhile:
    // a worker done with a flush waits for the next one to begin (flushing_,
    // which this leaves alone) or for a batch of jobs (more than these) or
    // a wake (none is sent), so none reads what is drawn or reset here.
    void flushAlone(u32 all) {
        for (u32 i = 0; i < all; ++i)
            if (owners_[i]) drawJob(jobs_[i], i, 0, 1);
        endFlush();
    }

    // What every flush resets once its jobs are drawn, the workers waiting for the next.
    void endFlush() {
        count_.store(0, std::memory_order_relaxed);
        produced_ = 0;
        rows_ = 0;
        // The newest copy stays: a triangle about to be queued may use it.
        if (snaps_.size() > 1) snaps_.erase(snaps_.begin(), snaps_.end() - 1);
        params_.clear();
        quadsKept_ = ~0u;
        generation_.store(generation_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // A worker that has gone to sleep is woken once kWakeBatch jobs wait for
    // it (else it would draw them only at the flush, after the producer is
    // done): a slow producer does not keep the workers awake, nor pay a wake
    // for every few jobs. While no worker sleeps this is one load.
    void wake(u32 produced) {
        if (produced >= wakeAt_.load(std::memory_order_relaxed)) wakeForBacklog(produced);
    }

    // The workers start when next drawing needs them.
    void setThreads(int n) {
        stop();
        quadsKept_ = ~0u;
        wanted_ = std::clamp(n, 0, 8);
        started_ = false;
    }

private:
    static constexpr u32 kJobs = 16384;
    static constexpr u32 kAhead = 8;
    static constexpr size_t kSnaps = 64;
    static constexpr size_t kParams = 1024;
    // What a queued job is: a quad of the specialised path (the triangles v0
    // v1 v2 and v0 v2 v3) of the colours sent as bytes, in the job; one of
    // other colours, or a triangle of the path (v0 v1 v2), in floats_ at the
    // same index; a table-driven triangle (the whole vertices in full_); or a
    // task run over the worker's rows instead.
    enum JobKind : u32 { kQuad, kFloatQuad, kTriangle, kFull, kTask };
    // A queued job in two cache lines, the producer writes and a worker reads
    // them: a quad's corners of bytes, or else a mark and its kind in the first
    // corner (an infinite x, which no quad's corner has: positions are held to
    // a million pixels) and a task in the second. Its draw state is the one
    // kept last at or before it (paramsOf).
    struct alignas(64) Job {
        ByteCorner v[4];
        static constexpr u32 kMarked = 0x7F800000;  // the bits of an infinite x
        void mark(JobKind kind) {
            std::memcpy(&v[0].x, &kMarked, sizeof(kMarked));
            v[0].rgba = kind;
        }
        JobKind kind() const {
            u32 x;
            std::memcpy(&x, &v[0].x, sizeof(x));
            return x == kMarked ? static_cast<JobKind>(v[0].rgba) : kQuad;
        }
        void setTask(RowTask task, void* ctx) {
            static_assert(sizeof(task) + sizeof(ctx) <= sizeof(ByteCorner), "the task lies in the second corner");
            std::memcpy(&v[1], &task, sizeof(task));
            std::memcpy(reinterpret_cast<char*>(&v[1]) + sizeof(task), &ctx, sizeof(ctx));
            mark(kTask);
        }
        void runTask(int worker, int workers) const {
            RowTask task;
            void* ctx;
            std::memcpy(&task, &v[1], sizeof(task));
            std::memcpy(&ctx, reinterpret_cast<const char*>(&v[1]) + sizeof(task), sizeof(ctx));
            task(ctx, worker, workers);
        }
    };
    static_assert(sizeof(Job) == 128, "a job is two cache lines");
    // The corners of a job of floats (kFloatQuad, kTriangle).
    struct alignas(64) FloatJob {
        FloatCorner v[4];
    };

    // The rows are drawn in kSlices slices (bandsOf(slice, kSlices), 20-row bands
    // eight apart: each gets work early in a picture drawn top to bottom), each
    // by whichever thread is free, one at a time, in queue order: the same
    // writes to every pixel in the same order for any number of workers. A
    // thread lets its slice go after kChunk jobs of the queue, so the slices
    // keep up alike and none is left far behind at a flush.
    static constexpr int kSlices = kRowSlices;
    static constexpr u32 kStealAfter = 32;
    static constexpr u32 kChunk = 256;
    // Of a slice: its jobs before at >> 1 are drawn; bit 0 is set while a thread holds it.
    struct alignas(64) Slice {
        std::atomic<u32> at{0};
    };

    // The slices whose bands a queued triangle or quad may reach, found once
    // by the producer so each slice skips the others' jobs by one bit, from
    // its corners' y side by side (a triangle's last repeated). Its corners'
    // rows are taken as set-up snaps them: a corner that is not a number lies
    // on row 0. Corners are held to a million pixels, so truncating gives the
    // floor wherever the scissor's top (never below 0) does not stand in for
    // it, and the last row only ever one too many.
    u8 reachOfRows(F32x4 ys, const RasterParams& p) {
#if defined(__SSE2__)
        __m128 y = ys;
        y = _mm_and_ps(y, _mm_cmpord_ps(y, y));
        const __m128 turned = _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 0, 3, 2));
        __m128 lo = _mm_min_ps(y, turned), hi = _mm_max_ps(y, turned);
        lo = _mm_min_ss(lo, _mm_shuffle_ps(lo, lo, 1)), hi = _mm_max_ss(hi, _mm_shuffle_ps(hi, hi, 1));
        return reachOfRows(_mm_cvttss_si32(lo), _mm_cvttss_si32(hi), p);
#else
        auto row = [](f32 c) { return c == c ? static_cast<int>(c) : 0; };
        int y0 = row(ys[0]), y1 = y0;
        for (int i = 1; i < 4; ++i) y0 = std::min(y0, row(ys[i])), y1 = std::max(y1, row(ys[i]));
        return reachOfRows(y0, y1, p);
#endif
    }
    // Of the rows y0..y1 (the corners' first and last), held to the scissor.
    u8 reachOfRows(int y0, int y1, const RasterParams& p) {
        y0 = std::max(y0, p.scTop), y1 = std::min(y1, p.scBottom - 1);
        if (y0 > y1) return 0;
        rows_ += u32(y1 - y0 + 1);
        // The scissor lies in the frame buffer: 0 <= y0 <= y1 < kEfbHeight.
        return (&ownersOf_[0][0])[kRowUnits.first[y0] + kRowUnits.last[y1]];
    }

    // The draw state of job index in params_: the last of the kept ones kept
    // at or before it (those kept since the flush are in order of their first jobs).
    u32 paramsOf(u32 index, u32 kept) const {
        u32 lo = 0, hi = kept;
        while (hi - lo > 1) {
            const u32 mid = (lo + hi) / 2;
            if (paramsFrom_[mid] <= index) lo = mid;
            else hi = mid;
        }
        return lo;
    }
    u32 paramsOf(u32 index) const { return paramsOf(index, paramsKept_.load(std::memory_order_acquire)); }

    // The draw state of the jobs a slice draws, in order: looked up once for
    // each run of jobs that share it, not for every job.
    struct ParamsCursor {
        u32 index = 0, end = 0;  // jobs before end (from the last looked up) have params_[index]
    };
    // avail: the jobs published when it was read, the one at index among them.
    const RasterParams& paramsAt(ParamsCursor& c, u32 index, u32 avail) const {
        if (index >= c.end) {
            // Every draw state of the jobs before avail was kept before they were published.
            const u32 kept = paramsKept_.load(std::memory_order_acquire);
            c.index = paramsOf(index, kept);
            c.end = c.index + 1 < kept ? paramsFrom_[c.index + 1] : avail;
        }
        return params_[c.index];
    }

    // Draws a queued triangle's (or quad's) rows that fall in slice id of n's
    // bands (one its owners name).
    void drawJob(const Job& j, u32 index, int id, int n) const { drawJob(j, index, params_[paramsOf(index)], id, n); }
    void drawJob(const Job& j, u32 index, const RasterParams& p, int id, int n) const {
        const JobKind kind = j.kind();
        if (kind == kQuad) [[likely]] return rasterizeQuad(j.v, p, id, n);
        if (kind == kFloatQuad) return rasterizeQuad(floats_[index].v, p, id, n);
        if (kind == kFull) {
            const ScreenVertex* fv = full_[index].data();
            rasterize(&fv[0], &fv[1], &fv[2], p, id, n);
            return;
        }
        const FloatCorner* v = floats_[index].v;
        rasterize(&v[0], &v[1], &v[2], p, id, n);
    }

    RasterPool() {
        pthread_atfork(nullptr, nullptr, [] {
            sForked = true;
            if (sPool) sPool->quadsKept_ = ~0u;  // quads find the fork before the queue
        });
        // Workers finish and stop before the frame buffer goes away at exit.
        std::atexit([] { RasterPool::get().stop(); });
        int n = static_cast<int>(std::min(4u, std::thread::hardware_concurrency()));
        if (const char* env = std::getenv("GX_RASTER_THREADS")) n = std::atoi(env);
        wanted_ = std::clamp(n, 0, 8);
    }

    // Threads run only once something is drawn, never before main or in a
    // program that does not draw (a forking death test must find none).
    void startWorkers() {
        if (!started_) [[unlikely]] startWorkersNow();
    }
    // Out of line: every queued triangle asks, only the first starts them.
    [[gnu::noinline]] void startWorkersNow() {
        started_ = true;
        const int n = wanted_;
        if (n < 2) return;  // one worker gains nothing over drawing at once
        // Left untouched until written: only the slots a frame fills become resident.
        if (!jobs_) jobs_.reset(new Job[kJobs]);
        if (!owners_) {
            ownersStore_.reset(new u8[kJobs + 63]);
            owners_ = ownersStore_.get() + (-reinterpret_cast<uintptr_t>(ownersStore_.get()) & 63);
        }
        if (!floats_) floats_.reset(new FloatJob[kJobs]);
        if (!full_) full_.reset(new std::array<ScreenVertex, 3>[kJobs]);
        params_.reserve(kParams);
        for (int b0 = 0; b0 < kBands; ++b0)
            for (int b1 = b0; b1 < kBands; ++b1) {
                const u64 range = (u64(2) << b1) - (u64(1) << b0);  // bands b0..b1
                u8 owners = 0;
                for (int w = 0; w < kSlices; ++w) owners |= (bandsOf(w, kSlices) & range ? 1 : 0) << w;
                ownersOf_[b0][b1] = owners;
            }
        parked_ = false;  // they start waiting for jobs, not as a flush leaves them
        for (int i = 0; i < n; ++i)
            threads_->emplace_back([this, i, n] {
                // Named, so the workers can be told from other threads of the process.
                pthread_setname_np(pthread_self(), kGxRasterWorkerName);
                work(i, n);
            });
    }

    // A forked child has no workers: it forgets them and draws on its own thread.
    void checkFork() {
        if (!sForked) return;
        sForked = false;
        started_ = true;  // the child draws on its own thread from now on
        threads_ = new std::vector<std::thread>;  // the parent's records are left alone
        count_.store(0);
        produced_ = 0;
        for (Slice& slice : slices_) slice.at.store(0, std::memory_order_relaxed);
        flushing_ = false;
        doneCount_ = 0;
        workBed_.sleepers = 0;
        flushBed_.sleepers = 0;
        producerAsleep_ = 0;
    }

    void stop() {
        flush();
        quit_.store(true, std::memory_order_release);
        wakeWorkers();
        for (auto& t : *threads_) t.join();
        threads_->clear();
        quit_ = false;
    }

    // A worker with nothing to do waits awake for kSpinNs first, pausing
    // between looks (on() says whether that time is left; the clock is read
    // every 16 looks), then sleeps: ahead of the producer it sleeps until
    // kWakeBatch more jobs are queued, which it draws in one go, rather than
    // spinning through each few jobs as they come (a worker that keeps up
    // with a slower producer spends most of its time waiting). The producer
    // waiting in a flush is the frame's own time: it stays awake longer
    // (kProducerSpinNs), as the last worker usually finishes soon.
    static constexpr s64 kSpinNs = 2000;
    static constexpr u32 kWakeBatch = 1024;
    static constexpr s64 kProducerSpinNs = 10000;
    static_assert(kRasterAloneJobs < kWakeBatch, "the jobs of a flush drawn alone wake no worker");
    struct alignas(64) Bed {
        std::atomic<u32> sleepers{0};
        std::atomic<u32> seq{0};
    };
    struct Spin {
        explicit Spin(s64 ns = kSpinNs) : until(std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns)) {}
        std::chrono::steady_clock::time_point until;
        u32 looks = 0;
        bool on() {
#if defined(__SSE2__)
            _mm_pause();
#endif
            return (++looks & 15) != 0 || std::chrono::steady_clock::now() < until;
        }
    };

    // Sleeps while *word holds old (or until woken).
    static void waitWord(std::atomic<u32>& word, u32 old) {
#if defined(__linux__)
        syscall(SYS_futex, reinterpret_cast<u32*>(&word), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
#else
        word.wait(old, std::memory_order_relaxed);
#endif
    }
    // Wakes up to most of those asleep on word (every one by default).
    static void wakeWord(std::atomic<u32>& word, u32 most = ~0u) {
#if defined(__linux__)
        const int n = most >= u32(INT32_MAX) ? INT32_MAX : static_cast<int>(most);
        syscall(SYS_futex, reinterpret_cast<u32*>(&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
#else
        if (most == 1) word.notify_one();
        else word.notify_all();
#endif
    }

    // Wakes the workers asleep in sleepUntil on bed, after what this thread
    // changed before (the fence orders those writes before the look at its
    // sleepers, as a sleeper's orders its count before its look at them).
    // most: how many of them at most (every one by default). The count keeps
    // those not taken: each taken either wakes a sleeper or finds none asleep
    // that has not been (the sequence changed before it slept), so the count
    // never falls below those asleep, and waking every one wakes them all.
    void wakeWorkers(Bed& bed, u32 most = ~0u) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        u32 sleepers = bed.sleepers.load(std::memory_order_relaxed);
        while (sleepers > most &&
               !bed.sleepers.compare_exchange_weak(sleepers, sleepers - most, std::memory_order_seq_cst)) {
        }
        u32 taken = most;
        if (sleepers <= most) {
            if (sleepers == 0 || (taken = bed.sleepers.exchange(0, std::memory_order_seq_cst)) == 0) return;
            if (&bed == &workBed_) wakeAt_.store(~0u, std::memory_order_relaxed);
        }
        bed.seq.fetch_add(1, std::memory_order_seq_cst);
        wakeWord(bed.seq, taken);
    }
    // The publish that reached wakeAt_ wakes one sleeper for each kWakeBatch
    // jobs the slice furthest behind has yet to draw (none while the workers
    // awake keep up), and looks again kWakeBatch / 4 jobs on while others sleep:
    // a producer the awake workers keep up with wakes no more of them.
    [[gnu::noinline]] void wakeForBacklog(u32 produced) {
        u32 least = produced;
        for (const Slice& slice : slices_) least = std::min(least, slice.at.load(std::memory_order_relaxed) >> 1);
        if (const u32 wanted = (produced - least) / kWakeBatch) wakeWorkers(workBed_, wanted);
        if (workBed_.sleepers.load(std::memory_order_relaxed) != 0)
            wakeAt_.store(produced + kWakeBatch / 4, std::memory_order_relaxed);
    }
    void wakeWorkers() {
        wakeWorkers(workBed_);
        wakeWorkers(flushBed_);
    }

    // Waits until ready() holds: first awake (Spin), then asleep on bed until
    // a wakeWorkers of it that follows this thread's count of itself (which
    // reads the bed's wake sequence before counting itself, so a wake that
    // takes its count always ends its wait).
    // wakeAt (the work bed's sleepers): the count of published jobs a publish
    // wakes it at (a flush always does): the wake is then asked for, and
    // ready() should hold by it. woken, where given: whether a wake ends the
    // wait even where ready() does not hold (a publish wakes only as many
    // workers as its jobs need, whichever they are: each goes to look).
    template <class Ready, class Woken = std::nullptr_t>
    void sleepUntil(Bed& bed, Ready ready, u32 wakeAt = ~0u, Woken woken = nullptr) {
        for (Spin spin; !ready();)
            if (!spin.on()) break;
        while (!ready()) {
            // Read before counting itself: a wake that takes the count changes it after, so the wait ends at once.
            const u32 seq = bed.seq.load(std::memory_order_seq_cst);
            bed.sleepers.fetch_add(1, std::memory_order_seq_cst);
            // Several sleepers: the lowest wins (one may just have been woken and set it again: harmless).
            for (u32 at = wakeAt_.load(std::memory_order_relaxed);
                 wakeAt < at && !wakeAt_.compare_exchange_weak(at, wakeAt, std::memory_order_relaxed);) {
            }
            std::atomic_thread_fence(std::memory_order_seq_cst);
            // Not asleep after all: the count stays (taking it back could take another sleeper's);
            // the next wake is then one system call for nothing.
            if (ready()) return;
            waitWord(bed.seq, seq);
            if constexpr (!std::is_same_v<Woken, std::nullptr_t>)
                if (bed.seq.load(std::memory_order_acquire) != seq && woken()) return;
        }
    }

    // Claims slice p if no thread holds it and jobs before avail are left to
    // look at there; from: the first of them.
    bool tryClaim(int p, u32 avail, u32* from) {
        u32 at = slices_[p].at.load(std::memory_order_relaxed);
        if ((at & 1) || (at >> 1) >= avail) return false;
        if (!slices_[p].at.compare_exchange_strong(at, at | 1, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        *from = at >> 1;
        return true;
    }

    // The first job from idx before end that slice bit me owns (end if none):
    // most jobs reach few slices, so their owners are read eight at a time.
    u32 nextOwned(u32 idx, u32 end, u8 me) const {
        const u64 mask = u64(me) * 0x0101010101010101ull;
        // The lowest byte of a word is its first job's (little-endian): elsewhere a byte at a time.
        for (; std::endian::native == std::endian::little && idx + 8 <= end; idx += 8) {
            u64 word;
            std::memcpy(&word, &owners_[idx], sizeof(word));
            if (const u64 mine = word & mask) return idx + static_cast<u32>(__builtin_ctzll(mine)) / 8;
        }
        for (; idx < end; ++idx)
            if (owners_[idx] & me) return idx;
        return end;
    }

    // Draws the held slice p's jobs from idx until none are left or kChunk
    // jobs of the queue are passed, then lets it go.
    void drainSlice(int p, u32 idx) {
        const u8 me = static_cast<u8>(1u << p);
        const u32 stop = idx + kChunk;
        ParamsCursor params;
        for (u32 avail; idx < stop && idx < (avail = std::min(stop, count_.load(std::memory_order_acquire)));)
            for (; (idx = nextOwned(idx, avail, me)) < avail; ++idx) {
                // The slice's next job is fetched while this one is drawn: the
                // producer wrote its lines last, so they come from its cache, slowly.
                if (const u32 next = nextOwned(idx + 1, std::min(avail, idx + 9), me); next < avail && next <= idx + 8) {
                    const char* at = reinterpret_cast<const char*>(&jobs_[next]);
#pragma GCC unroll 4
                    for (size_t off = 0; off < sizeof(Job); off += 64) __builtin_prefetch(at + off);
                }
                drawJob(jobs_[idx], idx, paramsAt(params, idx, avail), p, kSlices);
            }
        slices_[p].at.store(idx << 1, std::memory_order_release);
        // Ordered before the look at flushing_, as a sleeper's count before its look at the slices.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (flushing_.load(std::memory_order_relaxed)) wakeWorkers(flushBed_);
    }

    // Claims one slice with jobs left before avail and draws them: first of
    // this worker's own slices (p % n == id; none for the producer, id -1),
    // the one furthest behind; another's only once it is kStealAfter jobs
    // behind, or while flushing, so slices keep to their threads' caches
    // until a thread falls behind. Gives whether it drew any.
    bool drainAny(int id, int n, u32 avail) {
        const bool flushing = id < 0 || flushing_.load(std::memory_order_relaxed);
        const u32 bonus = flushing ? 0 : kStealAfter;
        int best = -1;
        u32 bestKey = ~0u;
        for (int p = 0; p < kSlices; ++p) {
            const u32 at = slices_[p].at.load(std::memory_order_relaxed);
            if ((at & 1) || (at >> 1) >= avail) continue;
            const u32 key = (at >> 1) + (p % n == id ? 0 : bonus);
            if (key < bestKey && key < avail) best = p, bestKey = key;
        }
        u32 from;
        if (best < 0 || !tryClaim(best, avail, &from)) return false;
        drainSlice(best, from);
        return true;
    }

    // Whether a slice no thread holds has jobs before avail left to draw.
    bool claimable(u32 avail) const {
        for (const Slice& slice : slices_) {
            const u32 at = slice.at.load(std::memory_order_acquire);
            if (!(at & 1) && (at >> 1) < avail) return true;
        }
        return false;
    }

    // Whether every slice has drawn its jobs before avail and none is held.
    bool slicesDone(u32 avail) const {
        for (const Slice& slice : slices_)
            if (slice.at.load(std::memory_order_acquire) != avail << 1) return false;
        return true;
    }

    // Runs a flush's last job, a task, once the slices that draw this
    // worker's rows (p % n == id, ownsRow's) are done, while others are still
    // drawn: the task reads and writes this worker's rows alone until it
    // meets the other workers. Gives whether it ran it now (ran: it has run
    // in this flush).
    bool taskEarly(int id, int n, bool& ran) {
        if (ran || !flushing_.load(std::memory_order_acquire)) return false;
        const u32 all = count_.load(std::memory_order_acquire);
        if (all == 0 || jobs_[all - 1].kind() != kTask) return false;
        for (int p = id; p < kSlices; p += n)
            if (slices_[p].at.load(std::memory_order_acquire) != all << 1) return false;
        jobs_[all - 1].runTask(id, n);
        return ran = true;
    }

    void work(int id, int n) {
        // No flush ends without this worker, so the generation now is the one it works in.
        u32 gen = generation_.load(std::memory_order_acquire);
        bool taskRun = false;  // this flush's task, run before the other slices were done
        for (;;) {
            const u32 avail = count_.load(std::memory_order_acquire);
            if (taskEarly(id, n, taskRun) || drainAny(id, n, avail)) continue;
            if (quit_.load(std::memory_order_acquire)) return;
            if (flushing_.load(std::memory_order_acquire)) {
                // The count read afresh: avail may be from before the flush began.
                const u32 all = count_.load(std::memory_order_acquire);
                if (slicesDone(all)) {
                    // A task queued last runs on every worker: here, if not yet run early.
                    if (!taskRun && all > 0 && jobs_[all - 1].kind() == kTask) jobs_[all - 1].runTask(id, n);
                    taskRun = false;
                    // Only the last worker done wakes the producer, and the flag is the producer's
                    // alone to clear: a worker clearing it could take the mark of a later sleep whose
                    // wait had not begun, and the last worker would then find nobody marked asleep.
                    const u32 done = doneCount_.fetch_add(1, std::memory_order_release) + 1;
                    std::atomic_thread_fence(std::memory_order_seq_cst);
                    if (done == static_cast<u32>(n) && producerAsleep_.load(std::memory_order_relaxed))
                        wakeWord(doneCount_);
                    // Asleep until the next flush, or until a batch of the next generation's jobs is
                    // queued (or it is woken for them): the flush's end wakes no one.
                    sleepUntil(
                        workBed_,
                        [&] {
                            return quit_.load(std::memory_order_acquire) ||
                                   (generation_.load(std::memory_order_acquire) != gen &&
                                    (flushing_.load(std::memory_order_acquire) ||
                                     count_.load(std::memory_order_acquire) >= kWakeBatch));
                        },
                        kWakeBatch, [&] { return generation_.load(std::memory_order_acquire) != gen; });
                    if (quit_.load(std::memory_order_acquire)) return;
                    gen = generation_.load(std::memory_order_acquire);
                    continue;
                }
                // A slice still held: its holder (maybe not running now) wakes the sleepers as it lets go,
                // drawn to the end or with jobs left for this worker to take.
                sleepUntil(flushBed_, [&] {
                    const u32 now = count_.load(std::memory_order_acquire);
                    return quit_.load(std::memory_order_acquire) || slicesDone(now) || claimable(now);
                });
                continue;
            }
            // Ahead of the producer: asleep until a batch is queued (or a flush), not woken for every few jobs.
            const u32 batch = avail + kWakeBatch;
            sleepUntil(
                workBed_,
                [&] {
                    return quit_.load(std::memory_order_acquire) || flushing_.load(std::memory_order_acquire) ||
                           count_.load(std::memory_order_acquire) >= batch;
                },
                batch, [] { return true; });
        }
    }

    std::unique_ptr<Job[]> jobs_;
    std::unique_ptr<std::array<ScreenVertex, 3>[]> full_;
    std::vector<RasterParams> params_;
    u32 paramsFrom_[kParams] = {};  // of each of params_: the first job it is kept for
    std::atomic<u32> paramsKept_{0};  // how many of params_ the jobs queued may have (those of paramsFrom_ written)
    std::unique_ptr<u8[]> ownersStore_;
    u8* owners_ = nullptr;  // of each job: the slices whose bands it may reach, a bit each (lines of 64 from 0)
    std::unique_ptr<FloatJob[]> floats_;
    u8 ownersOf_[kBands][kBands] = {};  // the slices whose bands reach any of bands b0..b1 (b0 <= b1)
    u32 paramsVersion_ = ~0u;
    bool paramsCull_ = false;
    const State* paramsSnap_ = nullptr;
    // The version of the draw state the last kept params_ are quadParams() for (~0u if not):
    // then quads are queued at quadJobs_, or written to the corners alone without workers.
    u32 quadsKept_ = ~0u;
    Job* quadJobs_ = nullptr;
    ByteCorner aloneBytes_[4];
    FloatCorner aloneFloats_[4];
    template <bool Sent>
    QuadCorner<Sent>* alone() {
        if constexpr (Sent) return aloneBytes_;
        else return aloneFloats_;
    }
    // The spinning workers read this line all the time: the producer's own
    // counters live on another, so writing them does not take it from them.
    alignas(64) std::atomic<u32> count_{0};  // jobs the workers may take
    std::atomic<bool> flushing_{false};      // set and cleared by the producer; read while spinning
    std::atomic<bool> quit_{false};
    alignas(64) u32 produced_ = 0;           // jobs written (the producer's own count)
    // Every worker waits as the last flush left it, none woken since (the producer's own: see flushAlone).
    bool parked_ = false;
    u32 rows_ = 0;  // the rows the jobs queued reach, each job's counted (a flush of few is drawn alone)
    std::vector<std::unique_ptr<State>> snaps_;
    u32 snapVersion_ = ~0u;
    // Sleeping and waking: workers asleep count themselves in a bed's
    // sleepers and sleep on its wake sequence: in workBed_ those waiting for
    // jobs (a batch, a flush), in flushBed_ those waiting in a flush for a
    // slice to be let go (so letting one go wakes no worker that has done
    // its part of the flush). The producer asleep in a flush sleeps on
    // doneCount_.
    Bed workBed_, flushBed_;
    std::atomic<u32> wakeAt_{~0u};  // the published count a publish wakes the sleepers at
    std::atomic<u32> producerAsleep_{0};
    alignas(64) std::atomic<u32> doneCount_{0};  // workers done with a flush
    std::atomic<u32> generation_{0};            // flushes done
    Slice slices_[kSlices];
    std::vector<std::thread>* threads_ = new std::vector<std::thread>;
    int wanted_ = 0;        // workers to start
    bool started_ = false;  // the workers (if any) were started
    static inline bool sForked = false;
    static inline RasterPool* sPool = nullptr;
};

}  // namespace gxi::raster
