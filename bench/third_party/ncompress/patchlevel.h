/* Holds the identification string and a macro for its text past the marker. */
static char	ident[] = "@(#)(N)compress 4.2.4.6";
#define	version_id (ident+4)
