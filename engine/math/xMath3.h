/*
 * Provides the engine's vector, matrix, quaternion and simple shape types with their inline
 * arithmetic, and declares the heavier matrix and quaternion routines. The types are plain
 * aggregates without constructors, so a local one holds garbage until it is assigned, and brace
 * lists fill members in declaration order. The inline pointer-style functions mostly forward to
 * the operators and members. Matrix rows are themselves vectors, so transforms are built from the
 * same scaling, adding and dot products.
 */
#pragma once

#include <cstdint>

#include "engine/math/xMath.h"

// Row vectors throughout: v*M = v.x*right + v.y*up + v.z*at, pos added after.
struct xVec3
{
    float x;
    float y;
    float z;

    static const xVec3 m_Null;
    static const xVec3 m_UnitAxisX;
    static const xVec3 m_UnitAxisY;

    static xVec3 create(float vx, float vy, float vz)
    {
        return xVec3{vx, vy, vz};
    }
    static xVec3 create(float s)
    {
        return xVec3{s, s, s};
    }

    xVec3& assign(float vx, float vy, float vz)
    {
        x = vx;
        y = vy;
        z = vz;
        return *this;
    }

    xVec3 operator+(const xVec3& b) const
    {
        return xVec3{x + b.x, y + b.y, z + b.z};
    }
    xVec3 operator-(const xVec3& b) const
    {
        return xVec3{x - b.x, y - b.y, z - b.z};
    }
    xVec3 operator-() const
    {
        return xVec3{-x, -y, -z};
    }
    xVec3 operator*(float s) const
    {
        return xVec3{x * s, y * s, z * s};
    }
    xVec3 operator/(float s) const
    {
        // One division and three multiplications, so a result can differ in the last bit from
        // dividing the components one by one. A zero s gives infinities or non-numbers.
        float f = 1.0f / s;
        return xVec3{x * f, y * f, z * f};
    }
    xVec3& operator+=(const xVec3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    xVec3& operator-=(const xVec3& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    xVec3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    xVec3& operator/=(float s)
    {
        return *this *= 1.0f / s;
    }

    // Every component set to, raised by or lowered by s.
    xVec3& operator=(float s)
    {
        x = y = z = s;
        return *this;
    }
    xVec3& operator+=(float s)
    {
        x += s;
        y += s;
        z += s;
        return *this;
    }
    xVec3& operator-=(float s)
    {
        x -= s;
        y -= s;
        z -= s;
        return *this;
    }

    // Changes the vector itself, whereas unary minus returns a negated copy.
    xVec3& invert()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }
    xVec3 cross(const xVec3& b) const
    {
        // The order of the operands matters: X cross Y is Z, and Y cross X is -Z.
        return xVec3{y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    float dot(const xVec3& b) const
    {
        return x * b.x + y * b.y + z * b.z;
    }
    float length2() const
    {
        // No root is taken, so limits compared with it must be squared as well: a length of 3
        // shows as 9.
        return dot(*this);
    }
    float length() const
    {
        // Takes its limits from xsqrt: a zero vector gives 0, and lengths beyond 100000 are
        // reported as 100000 as long as their square is finite.
        return xsqrt(length2());
    }
    xVec3 get_abs() const;
    xVec3& set_abs();

    // No zero test: a zero vector gives non-numbers.
    xVec3& normalize()
    {
        return *this /= length();
    }
    xVec3 normal() const
    {
        xVec3 v = *this;
        // The reference from normalize is copied into the return value, so nothing refers to the
        // local afterwards.
        return v.normalize();
    }
    // Replaces a vector too short to have a direction with the fallback, which is stored as given
    // and not normalised.
    xVec3& safe_normalize(const xVec3& fallback);
    xVec3& right_normalize()
    {
        // A vector too short to normalise becomes the X axis.
        return safe_normalize(m_UnitAxisX);
    }
    xVec3& up_normalize()
    {
        // A vector too short to normalise becomes the Y axis.
        return safe_normalize(m_UnitAxisY);
    }
};

struct xVec2
{
    float x;
    float y;

    xVec2& assign(float vx, float vy)
    {
        x = vx;
        y = vy;
        return *this;
    }
    xVec2& operator=(float s)
    {
        x = s;
        y = s;
        return *this;
    }
    xVec2 operator-(const xVec2& b) const
    {
        return xVec2{x - b.x, y - b.y};
    }
    xVec2& operator-=(const xVec2& b)
    {
        x -= b.x;
        y -= b.y;
        return *this;
    }
    xVec2& operator+=(const xVec2& b)
    {
        x += b.x;
        y += b.y;
        return *this;
    }
    xVec2 operator*(float s) const
    {
        return xVec2{x * s, y * s};
    }
    xVec2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    xVec2& operator/=(float s)
    {
        return *this *= 1.0f / s;
    }
    float dot(const xVec2& b) const
    {
        return x * b.x + y * b.y;
    }
    float length2() const
    {
        return dot(*this);
    }
    float length() const
    {
        return xsqrt(length2());
    }
    xVec2& normalize()
    {
        // As with xVec3, a zero vector is not caught and gives non-numbers.
        return *this /= length();
    }
    xVec2 normal() const
    {
        xVec2 v = *this;
        return v.normalize();
    }
};

// Four floats (a plane's normal and distance, or four components of four planes).
struct xVec4
{
    float x;
    float y;
    float z;
    float w;
};

// Rows keep a fourth word so the layout matches the renderer's matrix.
struct xMat3x3
{
    xVec3 right;
    // Fourth word of the right row. Builders such as xMat3x3RotX clear it, and xMat3x3Normalize
    // carries it over from its input.
    uint32_t flags;
    xVec3 up;
    uint32_t pad1;
    xVec3 at;
    uint32_t pad2;
};

// Because it derives from xMat3x3, it can be passed to the 3x3 routines, which work on the three
// rows and leave pos alone.
struct xMat4x3 : xMat3x3
{
    xVec3 pos;
    uint32_t pad3;
};

// These sizes also place pos at byte 48, directly after the three padded rows.
static_assert(sizeof(xMat3x3) == 48, "three rows of four words");
static_assert(sizeof(xMat4x3) == 64, "four rows of four words");

// Vector part first, then the scalar.
struct xQuat
{
    xVec3 v;
    float s;
};

struct xSphere
{
    xVec3 center;
    float r;
};

struct xCapsule
{
    xVec3 start;
    xVec3 end;
    float r;
};

extern const xVec3 g_O3;
extern const xVec3 g_X3;
extern const xVec3 g_Y3;
extern const xVec3 g_Z3;
extern const xVec3 g_NX3;
extern const xVec3 g_NY3;
extern const xVec3 g_NZ3;
extern const xQuat g_IQ;
// Filled by xMath3Init; no identity may be taken before it runs.
extern xMat4x3 g_I3;

void xMath3Init();

// Vectors. Outputs may alias inputs.
inline void xVec3Init(xVec3* v, float x, float y, float z)
{
    v->x = x;
    v->y = y;
    v->z = z;
}
inline void xVec3Copy(xVec3* o, const xVec3* v)
{
    *o = *v;
}
inline void xVec3Add(xVec3* o, const xVec3* a, const xVec3* b)
{
    *o = *a + *b;
}
inline void xVec3AddTo(xVec3* a, const xVec3* b)
{
    *a += *b;
}
inline void xVec3Sub(xVec3* o, const xVec3* a, const xVec3* b)
{
    *o = *a - *b;
}
inline void xVec3Inv(xVec3* o, const xVec3* v)
{
    *o = -*v;
}
inline void xVec3SMul(xVec3* o, const xVec3* v, float s)
{
    *o = *v * s;
}
// Adds to what o already holds, so o must have a value before the call.
inline void xVec3AddScaled(xVec3* o, const xVec3* v, float s)
{
    *o += *v * s;
}
inline void xVec3ScaleC(xVec3* o, const xVec3* v, float sx, float sy, float sz)
{
    *o = xVec3{v->x * sx, v->y * sy, v->z * sz};
}
inline void xVec3Cross(xVec3* o, const xVec3* a, const xVec3* b)
{
    *o = a->cross(*b);
}
inline float xVec3Dot(const xVec3* a, const xVec3* b)
{
    return a->dot(*b);
}
inline float xVec3Length2(const xVec3* v)
{
    return v->length2();
}
inline float xVec3Length(const xVec3* v)
{
    return v->length();
}
inline float xVec3Dist2(const xVec3* a, const xVec3* b)
{
    return (*a - *b).length2();
}
inline float xVec3Dist(const xVec3* a, const xVec3* b)
{
    return (*a - *b).length();
}
// t is not limited: values outside 0 to 1 run past the ends. Between 2 and 6, t = 0.25 gives 3.
inline void xVec3Lerp(xVec3* o, const xVec3* a, const xVec3* b, float t)
{
    *o = *a + (*b - *a) * t;
}

// Unit-length input is copied and gives 1; a near-zero one gives (0, 1, 0) and 0.
float xVec3Normalize(xVec3* o, const xVec3* v);
// Has the same special cases as xVec3Normalize but takes the library's square root, without the
// upper limit of xsqrt.
float xVec3NormalizeFast(xVec3* o, const xVec3* v);

// Matrices.
void xMat3x3Identity(xMat3x3* m);
void xMat4x3Identity(xMat4x3* m);
// Given 4x3 matrices, this copies the rows and flags and leaves the target's pos as it was.
inline void xMat3x3Copy(xMat3x3* o, const xMat3x3* m)
{
    *o = *m;
}
inline void xMat4x3Copy(xMat4x3* o, const xMat4x3* m)
{
    *o = *m;
}
void xMat3x3RMulVec(xVec3* o, const xMat3x3* m, const xVec3* v);
// Takes the dot product of v with each row, which multiplies by the transpose. For unit,
// perpendicular rows this undoes xMat3x3RMulVec.
void xMat3x3LMulVec(xVec3* o, const xMat3x3* m, const xVec3* v);
void xMat3x3Tolocal(xVec3* o, const xMat3x3* m, const xVec3* v);
void xMat4x3Toworld(xVec3* o, const xMat4x3* m, const xVec3* p);
// Undoes xMat4x3Toworld: the position is subtracted first, then the rows are undone together with
// their scale.
void xMat4x3Tolocal(xVec3* o, const xMat4x3* m, const xVec3* p);
// Correct only for unit, perpendicular rows. For a scaled matrix xMat4x3Tolocal still converts
// points properly, since it divides the scale out.
void xMat4x3OrthoInv(xMat4x3* o, const xMat4x3* m);
void xMat3x3Transpose(xMat3x3* o, const xMat3x3* m);
// Transforming by o equals transforming by a and then by b.
void xMat3x3Mul(xMat3x3* o, const xMat3x3* a, const xMat3x3* b);
void xMat4x3Mul(xMat4x3* o, const xMat4x3* a, const xMat4x3* b);
void xMat3x3SMul(xMat3x3* o, const xMat3x3* m, float s);
// Overwrites m with a pure scale; it does not scale what m held.
void xMat3x3ScaleC(xMat3x3* m, float sx, float sy, float sz);
void xMat3x3Normalize(xMat3x3* o, const xMat3x3* m);
void xMat3x3RotX(xMat3x3* m, float a);
void xMat3x3RotY(xMat3x3* m, float a);
void xMat3x3RotZ(xMat3x3* m, float a);
// The axis must have unit length, as its components enter the formula unscaled.
void xMat3x3RotC(xMat3x3* m, float x, float y, float z, float a);
// Turns about an axis through point, so pos is overwritten as well. The axis must be of unit
// length here too.
void xMat4x3Rot(xMat4x3* m, const xVec3* axis, float a, const xVec3* point);
void xMat3x3RMulRotY(xMat3x3* o, const xMat3x3* m, float a);
// M = Rz(roll) * Rx(pitch) * Ry(yaw): roll applied first, yaw last.
void xMat3x3Euler(xMat3x3* m, float yaw, float pitch, float roll);
void xMat3x3Euler(xMat3x3* m, const xVec3* ypr);
// Writes yaw, pitch and roll to x, y and z, the order in which the pointer form of xMat3x3Euler
// reads them back.
void xMat3x3GetEuler(const xMat3x3* m, xVec3* ypr);
float xMat3x3LookVec(xMat3x3* m, const xVec3* dir);
// Uses the direction from p to q and returns the distance between them.
float xMat3x3LookAt(xMat3x3* m, const xVec3* p, const xVec3* q);
// The at row runs along dir, and right is not held horizontal, so the frame can roll. A direction
// of nearly zero length gives the identity and returns 0.
float xMat3x3LookVec3(xMat3x3* m, const xVec3* dir);
inline void xMat4x3MoveLocalRight(xMat4x3* m, float d)
{
    // The distance is measured in row lengths: if right has length 2, d = 3 moves the matrix by 6.
    m->pos += m->right * d;
}
inline void xMat4x3MoveLocalUp(xMat4x3* m, float d)
{
    m->pos += m->up * d;
}
inline void xMat4x3MoveLocalAt(xMat4x3* m, float d)
{
    m->pos += m->at * d;
}

// Quaternions.
inline void xQuatConj(xQuat* o, const xQuat* q)
{
    *o = xQuat{-q->v, q->s};
}
// Scales the scalar part too, so a unit quaternion does not stay one unless f is 1 or -1.
inline void xQuatSMul(xQuat* o, const xQuat* q, float f)
{
    *o = xQuat{q->v * f, q->s * f};
}
// Adds component by component. This does not combine two rotations, and the sum generally needs
// normalising before it can serve as one.
inline void xQuatAdd(xQuat* o, const xQuat* a, const xQuat* b)
{
    *o = xQuat{a->v + b->v, a->s + b->s};
}
inline float xQuatLength2(const xQuat* q)
{
    // Gives 1 for a quaternion that represents a pure rotation.
    return q->v.length2() + q->s * q->s;
}
void xQuatFromAxisAngle(xQuat* q, const xVec3* axis, float a);
void xQuatToAxisAngle(const xQuat* q, xVec3* axis, float* angle);
float xQuatGetAngle(const xQuat* q);
void xQuatToMat(const xQuat* q, xMat3x3* m);
void xQuatFromMat(xQuat* q, const xMat3x3* m);
float xQuatNormalize(xQuat* o, const xQuat* q);
void xQuatMul(xQuat* o, const xQuat* a, const xQuat* b);
void xQuatDiff(xQuat* o, const xQuat* a, const xQuat* b);
void xQuatSlerp(xQuat* o, const xQuat* a, const xQuat* b, float t);

// Small helpers of the entity modules.
inline void xMat3x3Rot(xMat3x3* m, const xVec3* axis, float a)
{
    xMat3x3RotC(m, axis->x, axis->y, axis->z, a);
}
inline void xVec3SMulBy(xVec3* v, float s)
{
    *v *= s;
}
inline void xVec3SubFrom(xVec3* a, const xVec3* b)
{
    *a -= *b;
}
// Exact equality, component by component.
inline bool xVec3Equals(const xVec3* a, const xVec3* b)
{
    // Minus zero counts as equal to zero, and a NaN component makes the vectors unequal, even to
    // themselves.
    return a->x == b->x && a->y == b->y && a->z == b->z;
}
inline void xQuatCopy(xQuat* o, const xQuat* q)
{
    *o = *q;
}
// Compares components, not rotations: a quaternion and its xQuatFlip turn things the same way yet
// count as different.
inline bool xQuatEquals(const xQuat* a, const xQuat* b)
{
    return a->s == b->s && xVec3Equals(&a->v, &b->v);
}
// Negates all four components, which leaves the rotation as it was; xQuatConj negates only the
// vector part, which reverses it.
inline void xQuatFlip(xQuat* o, const xQuat* q)
{
    *o = xQuat{-q->v, -q->s};
}
inline float xQuatDot(const xQuat* a, const xQuat* b)
{
    // For unit quaternions the result runs from -1 to 1. A negative one means that flipping either
    // operand brings the two closer together.
    return a->v.dot(b->v) + a->s * b->s;
}
