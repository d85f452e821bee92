/*
 * Evaluates, builds and shifts chained polynomial pieces. Evaluation walks the chain to the piece
 * that covers x and sums it by Horner's rule. The straight-line builder works in x measured from
 * its start and then uses the shift routine to bring the piece into absolute x.
 */
#include "engine/math/xMath.h"

#include <algorithm>

namespace {
// Pieces come from callers' records; never index past the five coefficients.
int clamped_order(int32_t order)
{
    return std::clamp(order, 0, 4);
}
} // namespace

float xFuncPiece_Eval(xFuncPiece* first, float x, xFuncPiece** piece)
{
    xFuncPiece* p = first;
    // Pieces must be chained by rising end. The small tolerance keeps an x that rounding put just
    // past an end in the earlier piece.
    while (p != nullptr && p->end < x - 0.00001f)
        p = p->next;
    if (piece != nullptr)
        *piece = p;
    if (p == nullptr)
        return 0.0f;
    int n = clamped_order(p->order);
    float y = p->coef[n];
    for (int i = n - 1; i >= 0; --i)
        y = y * x + p->coef[i];
    return y;
}

void xFuncPiece_EndPoints(xFuncPiece* piece, float x0, float x1, float y0, float y1)
{
    // x1 must differ from x0. From (2, 1) to (4, 5) this gives end 2 and 1 + 2x; the shift by -2
    // turns that into end 4 and -3 + 2x.
    piece->end = x1 - x0;
    piece->order = 1;
    piece->coef[0] = y0;
    piece->coef[1] = (y1 - y0) * (1.0f / piece->end);
    xFuncPiece_ShiftPiece(piece, piece, -x0);
}

void xFuncPiece_ShiftPiece(xFuncPiece* out, const xFuncPiece* in, float s)
{
    int n = clamped_order(in->order);
    // Builds in(x + s) by repeatedly multiplying by (x + s) and adding the next lower coefficient.
    // Working in w lets out and in be the same piece.
    float w[5] = {};
    w[n] = in->coef[n];
    for (int i = n - 1; i >= 0; --i)
    {
        for (int k = i; k < n; ++k)
            w[k] = s * w[k + 1] + w[k];
        w[i] += in->coef[i];
    }
    float end = in->end - s;
    std::copy(w, w + 5, out->coef);
    out->order = n;
    out->end = end;
}
