/* A gain block with the "SML_" entry points and no state: two inputs, three outputs, two parameters named Ka
   (default 2) and Kb (default 5); y0 = Ka*u0, y1 = Kb*u1, y2 = u0 - u1. Each input and output means something
   of its own, so a mix-up of their order shows in the values. */
#include <stdio.h>

static double gains[2] = {2.0, 5.0};

void SML_Initialize(int* status) { *status = 0; }
void SML_GetNumU(int* n, int* status)
{
    *n = 2;
    *status = 0;
}
void SML_GetNumX(int* n, int* status)
{
    *n = 0;
    *status = 0;
}
void SML_GetNumY(int* n, int* status)
{
    *n = 3;
    *status = 0;
}
void SML_GetNumParameters(int* n, int* status)
{
    *n = 2;
    *status = 0;
}
void SML_GetNumDiscX(int* n, int* status)
{
    *n = 0;
    *status = 0;
}
void SML_GetModelName(char* name, int* status)
{
    snprintf(name, 1024, "gain_block");
    *status = 0;
}
void SML_GetParameterName(int i, char* name, int* status)
{
    if (i < 0 || i > 1) {
        *status = 1;
        return;
    }
    snprintf(name, 1024, i == 0 ? "Ka" : "Kb");
    *status = 0;
}
void SML_GetParameters(double* p, int* status)
{
    p[0] = gains[0];
    p[1] = gains[1];
    *status = 0;
}
void SML_SetParameters(int n, const double* p, int* status)
{
    for (int i = 0; i < n && i < 2; ++i)
        gains[i] = p[i];
    *status = 0;
}
void SML_DeltaT(double t, double* dt, int* status)
{
    (void)t;
    *dt = 0.01;
    *status = 0;
}
void SML_GetX(double* x, int* status)
{
    (void)x;
    *status = 0;
}
void SML_GetDX(double t, const double* u, const double* x, double* dx, int* status)
{
    (void)t;
    (void)u;
    (void)x;
    (void)dx;
    *status = 0;
}
void SML_GetY(double t, const double* u, const double* x, double* y, int* status)
{
    (void)t;
    (void)x;
    y[0] = gains[0] * u[0];
    y[1] = gains[1] * u[1];
    y[2] = u[0] - u[1];
    *status = 0;
}
