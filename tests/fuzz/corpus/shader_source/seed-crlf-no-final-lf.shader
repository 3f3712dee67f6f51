#shader fragment
line

#shader vertex
last