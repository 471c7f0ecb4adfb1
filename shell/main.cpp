// Entry point of MekvoraSuite.
int main()
{
    return 0;
}
