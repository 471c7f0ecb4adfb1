/* A model library with the "SML_" entry points: dx = -x + K*u, y = x, one input, one state, one output,
   one parameter K (default 2), sampling interval 0.01. Variants by definition: OMIT_DELTAT and OMIT_NUMY
   leave those entry points out, INIT_STATUS sets the status of SML_Initialize, GETY_STATUS that of
   SML_GetY (GETY_FAIL_AFTER: 2, a time-out, from the call after that many; GETY_NAN_AFTER: an output that is no
   number, with status 0, from the call after that many), NEGATIVE_INPUTS and FAILED_OUTPUTS report a
   count of -3 and a failed count, DELTAT_ZERO an interval of 0, MARKER writes the file named by SML_MARKER when the
   library is loaded. The Engee entry points connect after CONNECT_FAILURES failed attempts. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef INIT_STATUS
#define INIT_STATUS 0
#endif
#ifndef GETY_STATUS
#define GETY_STATUS 0
#endif
#ifndef CONNECT_FAILURES
#define CONNECT_FAILURES 2
#endif

static double K = 2.0;
static double lastInput = 0.0;
static int connectCalls = 0;

#ifdef MARKER
__attribute__((constructor)) static void WriteMarker(void)
{
    const char* file = getenv("SML_MARKER");
    FILE* f = file ? fopen(file, "w") : NULL;
    if (f) {
        fputs("loaded\n", f);
        fclose(f);
    }
}
#endif

void SML_Initialize(int* status) { *status = INIT_STATUS; }
#ifdef NEGATIVE_INPUTS
void SML_GetNumU(int* n, int* status)
{
    *n = -3;
    *status = 0;
}
#else
void SML_GetNumU(int* n, int* status)
{
    *n = 1;
    *status = 0;
}
#endif
void SML_GetNumX(int* n, int* status)
{
    *n = 1;
    *status = 0;
}
#ifndef OMIT_NUMY
#ifdef FAILED_OUTPUTS
void SML_GetNumY(int* n, int* status)
{
    *n = 5;
    *status = 1;
}
#else
void SML_GetNumY(int* n, int* status)
{
    *n = 1;
    *status = 0;
}
#endif
#endif
void SML_GetNumParameters(int* n, int* status)
{
    *n = 1;
    *status = 0;
}
void SML_GetNumDiscX(int* n, int* status)
{
    *n = 0;
    *status = 0;
}
void SML_GetModelName(char* name, int* status)
{
    snprintf(name, 1024, "first_order");
    *status = 0;
}
void SML_GetParameterName(int i, char* name, int* status)
{
    if (i != 0) {
        *status = 1;
        return;
    }
    snprintf(name, 1024, "K");
    *status = 0;
}
void SML_GetParameters(double* p, int* status)
{
    p[0] = K;
    *status = 0;
}
void SML_SetParameters(int n, const double* p, int* status)
{
    if (n >= 1)
        K = p[0];
    *status = 0;
}
#ifndef OMIT_DELTAT
#ifdef DELTAT_ZERO
void SML_DeltaT(double t, double* dt, int* status)
{
    (void)t;
    *dt = 0.0;
    *status = 0;
}
#else
void SML_DeltaT(double t, double* dt, int* status)
{
    (void)t;
    *dt = 0.01;
    *status = 0;
}
#endif
#endif
void SML_GetX(double* x, int* status)
{
    x[0] = 0.0;
    *status = 0;
}
void SML_GetDX(double t, const double* u, const double* x, double* dx, int* status)
{
    (void)t;
    dx[0] = -x[0] + K * u[0];
    *status = 0;
}
static int getYCalls = 0;
void SML_GetY(double t, const double* u, const double* x, double* y, int* status)
{
    (void)t;
    lastInput = u ? u[0] : 0.0;
    y[0] = x ? x[0] : 10.0 * lastInput;
    *status = GETY_STATUS;
#ifdef GETY_FAIL_AFTER
    if (getYCalls >= GETY_FAIL_AFTER)
        *status = 2;
#endif
#ifdef GETY_NAN_AFTER
    if (getYCalls >= GETY_NAN_AFTER)
        y[0] = NAN;
#endif
    ++getYCalls;
}
void SML_Connect(int* status) { *status = ++connectCalls > CONNECT_FAILURES ? 0 : 1; }
void SML_Disconnect(int mode, int* status)
{
    (void)mode;
    *status = 0;
}

/* What the tests ask of the library itself. */
double TEST_LastInput(void) { return lastInput; }
int TEST_ConnectCalls(void) { return connectCalls; }
int TEST_GetYCalls(void) { return getYCalls; }
