/* A model library with the nine entry points that the set-up of an Engee coupling asks for. Its counts and
   statuses are fixed when it is built: NUM_U and NUM_Y (default 3 and 2), INIT_STATUS, NUMU_STATUS and
   NUMY_STATUS (default 0); OMIT_GETY leaves SML_GetY out; WITH_HELPER takes its input count from a library
   of its own folder. Every call appends the function's name and a line feed to the file named by
   ENGEE_MARKER when that is set. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef NUM_U
#define NUM_U 3
#endif
#ifndef NUM_Y
#define NUM_Y 2
#endif
#ifndef INIT_STATUS
#define INIT_STATUS 0
#endif
#ifndef NUMU_STATUS
#define NUMU_STATUS 0
#endif
#ifndef NUMY_STATUS
#define NUMY_STATUS 0
#endif

#ifdef WITH_HELPER
int32_t engee_helper_inputs(void);
#endif

static void mark(const char* name)
{
    const char* file = getenv("ENGEE_MARKER");
    FILE* f = file ? fopen(file, "a") : NULL;
    if (f) {
        fprintf(f, "%s\n", name);
        fclose(f);
    }
}

void SML_Initialize(int32_t* status)
{
    mark("SML_Initialize");
    *status = INIT_STATUS;
}
void SML_GetModelName(char* name, int32_t* status)
{
    mark("SML_GetModelName");
    if (name)
        name[0] = 0;
    *status = 0;
}
void SML_GetNumU(int32_t* count, int32_t* status)
{
    mark("SML_GetNumU");
#ifdef WITH_HELPER
    *count = engee_helper_inputs();
#else
    *count = NUM_U;
#endif
    *status = NUMU_STATUS;
}
void SML_GetNumY(int32_t* count, int32_t* status)
{
    mark("SML_GetNumY");
    *count = NUM_Y;
    *status = NUMY_STATUS;
}
void SML_GetNumParameters(int32_t* count, int32_t* status)
{
    mark("SML_GetNumParameters");
    *count = 0;
    *status = 0;
}
void SML_GetParameterName(int32_t index, char* name, int32_t* status)
{
    (void)index;
    mark("SML_GetParameterName");
    if (name)
        name[0] = 0;
    *status = 0;
}
void SML_GetParameters(double* values, int32_t* status)
{
    (void)values;
    mark("SML_GetParameters");
    *status = 0;
}
void SML_SetParameters(const double* values, int32_t* status)
{
    (void)values;
    mark("SML_SetParameters");
    *status = 0;
}
#ifndef OMIT_GETY
void SML_GetY(double* values, int32_t* status)
{
    (void)values;
    mark("SML_GetY");
    *status = 0;
}
#endif
