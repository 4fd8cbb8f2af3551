/* Compiles one public header, named by PUBLIC_HEADER, with nothing but the folder that holds the
 * public headers on the include path, as a host sees them once they are installed. */
#include PUBLIC_HEADER

int main(void) { return 0; }
