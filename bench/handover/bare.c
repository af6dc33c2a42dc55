/* The bare launch: a process that starts and ends. */
int main(void) { return 0; }
