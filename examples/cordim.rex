/* Loads the example Lorenz series, takes the embedding the prediction error recommends,
   computes the correlation integral for the embedding dimensions 1 ... 10 and the Kolmogorov
   entropy, prints the fitted correlation dimension D2 and the entropy, and saves the
   correlation integral, its local slopes and the entropy estimates as text tables
   (examples/lorenz.corint.ascii, .cordim.ascii, .cordimT.ascii, .ke.ascii).
   Run from the top of the source tree: kovcli macro examples/cordim.rex */
series = 'examples/lorenz.txt'
if LOADTS(series) <> 0 then do
  say 'Cannot load' series
  exit 1
end
say 'Loaded' series 'with' GETTSLENGTH() 'rows'
/* D2 is fitted in the highest embedding dimension, which must be at least 10 */
call SETMAXDIMENSION 10
if CALCPREDICTIONERROR() <> 0 then do
  say 'The prediction error could not be computed'
  exit 2
end
say 'Embedding in use: delay' GETDELAY(0) 'dimension' GETEMBEDDINGDIM(0)
if CALCCORRELATIONDIM() <> 0 then do
  say 'The correlation dimension could not be computed'
  exit 3
end
parse value GETCORRELATIONDIM() with d2 sigma
say 'Correlation dimension D2 =' d2 '(rms fit error' sigma')'
/* 4096: the plot of the local slopes over log r, one curve per embedding dimension */
if PLOTFUNCTION(4096) <> 0 then do
  say 'The correlation dimension plot could not be shown'
  exit 6
end
if CALCKOLMOGOROV() <> 0 then do
  say 'The Kolmogorov entropy could not be computed'
  exit 4
end
say 'Kolmogorov entropy per sampling step =' GETENTROPYVALUES(0),
    '(error' GETENTROPYVALUES(2)', deviation' GETENTROPYVALUES(1)')'
/* 4 entropy, 2048 correlation dimension; format 1 = text tables */
if SAVETS(4 + 2048, 1, 'examples/lorenz.ts.ascii') <> 0 then do
  say 'Saving failed'
  exit 5
end
say 'Saved the correlation integral, its slopes and the entropy as examples/lorenz.*.ascii'
return 0
